#include "window/lists/memo_position_list.h"

#include "window/lists/memo.h"

namespace {

std::string Key(const QString& text) { return text.toCaseFolded().toStdString(); }

// An ASCII text's key, as Key would make it, without the round trip through
// UTF-16: position texts (hundreds of thousands from one search) are their
// own keys. Anything else goes through Key.
std::string_view KeyOf(const std::string& text, std::string& folded) {
    bool upper = false;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return folded = Key(QString::fromStdString(text));
        upper |= c >= 'A' && c <= 'Z';
    }
    if (!upper) return text;
    folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Appended lines indexed as they come; a longer batch is indexed at the next lookup.
constexpr std::size_t kIndexedOneByOne = 1024;

}  // namespace

TMemoPositionList::TMemoPositionList(TMemo* memo) : memo_(memo) {
    IndexTheBoxAfresh();
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(0);
    QObject::connect(&flushTimer_, &QTimer::timeout, [this] { Flush(); });
    following_ = QObject::connect(&memo_->Lines(), &TTextLines::changed, memo_,
                                  [this](int first, int removed, int added) { FollowChange(first, removed, added); });
}

// The text box may outlive this list, and change as it is taken down.
TMemoPositionList::~TMemoPositionList() { QObject::disconnect(following_); }

int TMemoPositionList::Count() const {
    const int lines = index_.Count();
    return lines > 0 && index_.Key(lines - 1).empty() ? lines - 1 : lines;
}

std::string TMemoPositionList::Line(int index) const {
    if (!pending_.empty() && index >= pendingStart_)
        return pending_[static_cast<std::size_t>(index - pendingStart_)].toStdString();
    return memo_->Lines().Line(index).toStdString();
}

void TMemoPositionList::Append(const std::string& text) {
    std::string folded;
    const std::string_view key = KeyOf(text, folded);
    if (pending_.empty()) {
        pendingStart_ = Count();
        flushTimer_.start();
    }
    // A search's hundreds of thousands of lines are indexed at the next
    // lookup, in one pass, rather than one by one as they come.
    if (pending_.size() == kIndexedOneByOne) index_.Defer();
    IndexPending(pending_.size(), key);
    pending_.push_back(QString::fromStdString(text));
}

void TMemoPositionList::IndexPending(std::size_t i, std::string_view key) {
    const int at = pendingStart_ + static_cast<int>(i);
    // An empty last line is not a line yet: the new line takes its place.
    if (at < index_.Count())
        index_.Replace(at, 1, {std::string(key)});
    else
        index_.Append(key);
}

void TMemoPositionList::IndexTheBoxAfresh() {
    index_ = TLineIndex();
    const TTextLines& lines = memo_->Lines();
    for (int line = 0; line < lines.Count(); ++line) index_.Append(Key(lines.Line(line)));
}

int TMemoPositionList::IndexOf(const std::string& text) const {
    const int first = index_.First(Key(QString::fromStdString(text)));
    return first < Count() ? first : -1;  // the empty last line is no line
}

void TMemoPositionList::Flush(bool joinPrevious) {
    if (pending_.empty()) return;
    flushTimer_.stop();
    flushing_ = true;
    memo_->Lines().AppendLines(std::move(pending_), joinPrevious);
    flushing_ = false;
    pending_.clear();
    memo_->MoveToEnd();
}

void TMemoPositionList::FollowChange(int first, int removed, int added) {
    if (flushing_) return;  // our own lines, indexed as they were appended
    if (!pending_.empty()) {
        // A user's edit arrived before the lines went in: they will go in
        // after it, each still a line of its own.
        IndexTheBoxAfresh();
        pendingStart_ = Count();
        for (std::size_t i = 0; i < pending_.size(); ++i) IndexPending(i, Key(pending_[i]));
        return;
    }
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(added));
    const TTextLines& lines = memo_->Lines();
    for (int line = first; line < first + added; ++line) keys.push_back(Key(lines.Line(line)));
    index_.Replace(first, removed, keys);
}
