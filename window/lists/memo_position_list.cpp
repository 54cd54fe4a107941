#include "window/lists/memo_position_list.h"

#include "window/lists/memo.h"

namespace {

std::string Key(const QString& text) { return text.toCaseFolded().toStdString(); }

}  // namespace

TMemoPositionList::TMemoPositionList(TMemo* memo) : memo_(memo) {
    const TTextLines& lines = memo_->Lines();
    for (int line = 0; line < lines.Count(); ++line) index_.Append(Key(lines.Line(line)));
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
    QString line = QString::fromStdString(text);
    if (pending_.empty()) {
        pendingStart_ = Count();
        flushTimer_.start();
    }
    const int at = pendingStart_ + static_cast<int>(pending_.size());
    // An empty last line is not a line yet: the new line takes its place.
    if (at < index_.Count())
        index_.Replace(at, 1, {Key(line)});
    else
        index_.Append(Key(line));
    pending_.push_back(std::move(line));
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
        index_ = TLineIndex();
        const TTextLines& lines = memo_->Lines();
        for (int line = 0; line < lines.Count(); ++line) index_.Append(Key(lines.Line(line)));
        pendingStart_ = Count();
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            const int at = pendingStart_ + static_cast<int>(i);
            if (at < index_.Count())
                index_.Replace(at, 1, {Key(pending_[i])});
            else
                index_.Append(Key(pending_[i]));
        }
        return;
    }
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(added));
    const TTextLines& lines = memo_->Lines();
    for (int line = first; line < first + added; ++line) keys.push_back(Key(lines.Line(line)));
    index_.Replace(first, removed, keys);
}
