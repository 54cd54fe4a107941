#include "window/lists/memo_position_list.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

std::string Key(const QString& text) { return text.toCaseFolded().toStdString(); }

}  // namespace

TMemoPositionList::TMemoPositionList(QPlainTextEdit* edit) : edit_(edit) {
    Resync();
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(0);
    QObject::connect(&flushTimer_, &QTimer::timeout, [this] { Flush(); });
    following_ = QObject::connect(edit_->document(), &QTextDocument::contentsChange, edit_,
                                  [this](int position, int removed, int added) { FollowChange(position, removed, added); });
}

// The text box may outlive this list, and change as it is taken down.
TMemoPositionList::~TMemoPositionList() { QObject::disconnect(following_); }

int TMemoPositionList::Count() const {
    const int paragraphs = index_.Count();
    return paragraphs > 0 && index_.Key(paragraphs - 1).empty() ? paragraphs - 1 : paragraphs;
}

std::string TMemoPositionList::Line(int index) const {
    if (!pending_.isEmpty() && index >= pendingStart_) return pending_[index - pendingStart_].toStdString();
    return edit_->document()->findBlockByNumber(index).text().toStdString();
}

void TMemoPositionList::Append(const std::string& text) {
    const QString line = QString::fromStdString(text);
    if (pending_.isEmpty()) {
        pendingStart_ = Count();
        flushTimer_.start();
    }
    const int at = pendingStart_ + static_cast<int>(pending_.size());
    // An empty last paragraph is not a line yet: the new line takes its place.
    if (at < index_.Count())
        index_.Replace(at, 1, {Key(line)});
    else
        index_.Append(Key(line));
    pending_.push_back(line);
}

int TMemoPositionList::IndexOf(const std::string& text) const {
    const int first = index_.First(Key(QString::fromStdString(text)));
    return first < Count() ? first : -1;  // the empty last paragraph is no line
}

void TMemoPositionList::Flush(bool joinPrevious) {
    if (pending_.isEmpty()) return;
    QTextDocument* document = edit_->document();
    QString text = pending_.join(QChar('\n'));
    // Asked of the text as it is now: a user's edit may have arrived since the
    // lines were appended, and they must still start a line of their own.
    if (!document->lastBlock().text().isEmpty()) text.prepend(QChar('\n'));
    pending_.clear();

    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    flushing_ = true;
    if (joinPrevious) cursor.joinPreviousEditBlock();
    cursor.insertText(text);
    if (joinPrevious) cursor.endEditBlock();
    flushing_ = false;
    if (document->blockCount() != index_.Count()) Resync();  // a line held a line break after all

    edit_->moveCursor(QTextCursor::End);  // show the newest line, as a log does
}

// The paragraphs from the one at position to the one at position + added are
// the new text of the change; how many old ones they replace follows from the
// change in the paragraph count.
void TMemoPositionList::FollowChange(int position, int /*removed*/, int added) {
    if (flushing_) return;
    if (!pending_.isEmpty()) {
        Flush();
        Resync();
        return;
    }
    const QTextDocument* document = edit_->document();
    const QTextBlock firstBlock = document->findBlock(position);
    QTextBlock lastBlock = document->findBlock(position + added);
    if (!lastBlock.isValid()) lastBlock = document->lastBlock();
    if (!firstBlock.isValid()) return Resync();

    const int first = firstBlock.blockNumber();
    const int now = lastBlock.blockNumber() - first + 1;
    const int before = now - (document->blockCount() - index_.Count());
    if (before < 0 || first + before > index_.Count()) return Resync();

    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(now));
    QTextBlock block = firstBlock;
    for (int k = 0; k < now; ++k, block = block.next()) keys.push_back(Key(block.text()));
    index_.Replace(first, before, std::move(keys));
}

void TMemoPositionList::Resync() {
    index_ = TLineIndex();
    for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next())
        index_.Append(Key(block.text()));
}
