#include "window/work/found_lines.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "window/lists/memo_position_list.h"

namespace {

// Small enough that one batch stays well inside a slice, large enough that
// the text box's work per insertion does not dominate.
constexpr std::size_t kLinesPerBatch = 500;
// Taken back in pieces of about the same size.
constexpr int kCharsPerRemoval = 16 * 1024;

}  // namespace

TFoundLines::TFoundLines(TMemoPositionList& list, QPlainTextEdit* edit, std::vector<std::string> lines,
                         std::function<void()> ended)
    : list_(list), edit_(edit), lines_(std::move(lines)), ended_(std::move(ended)) {}

bool TFoundLines::Step() {
    if (!started_) {
        started_ = true;
        textEnd_ = edit_->document()->characterCount() - 1;  // less the document's closing paragraph mark
        cursorAnchor_ = edit_->textCursor().anchor();
        cursorPosition_ = edit_->textCursor().position();
    }
    QElapsedTimer slice;
    slice.start();
    while (added_ < lines_.size() && slice.elapsed() < kSliceMs) {
        const bool first = added_ == 0;
        const std::size_t end = std::min(lines_.size(), added_ + kLinesPerBatch);
        for (; added_ < end; ++added_) list_.Append(lines_[added_]);
        // One undo step for the whole search, as when the lines came at once.
        list_.Flush(!first);
    }
    return added_ == lines_.size();
}

bool TFoundLines::Undo() {
    if (!started_) return true;
    QTextDocument* document = edit_->document();
    const int end = document->characterCount() - 1;
    if (end > textEnd_) {
        // The list follows the text box's change as it follows a user's.
        QTextCursor cursor(document);
        cursor.setPosition(std::max(textEnd_, end - kCharsPerRemoval));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.joinPreviousEditBlock();
        cursor.removeSelectedText();
        cursor.endEditBlock();
        if (document->characterCount() - 1 > textEnd_) return false;
    }
    QTextCursor cursor(document);
    cursor.setPosition(std::min(cursorAnchor_, textEnd_));
    cursor.setPosition(std::min(cursorPosition_, textEnd_), QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
    return true;
}

void TFoundLines::Finish() {
    if (ended_) ended_();
}

double TFoundLines::Fraction() const {
    return lines_.empty() ? 1.0 : static_cast<double>(added_) / static_cast<double>(lines_.size());
}
