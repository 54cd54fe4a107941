#include "window/work/found_lines.h"

#include <QElapsedTimer>
#include <algorithm>

#include "window/lists/memo.h"
#include "window/lists/memo_position_list.h"

namespace {

// Small enough that one batch stays well inside a slice, large enough that
// the text box's work per batch (laying out what it shows) does not dominate.
constexpr std::size_t kLinesPerBatch = 4096;

}  // namespace

TFoundLines::TFoundLines(TMemoPositionList& list, TMemo* memo, std::vector<std::string> lines, std::function<void()> ended)
    : list_(list), memo_(memo), lines_(std::move(lines)), ended_(std::move(ended)) {}

bool TFoundLines::Step() {
    if (!started_) {
        started_ = true;
        cursorAnchor_ = memo_->Anchor();
        cursorPosition_ = memo_->Position();
        memo_->Lines().Reserve(memo_->Lines().Count() + static_cast<int>(lines_.size()) + 1);
    }
    QElapsedTimer slice;
    slice.start();
    while (added_ < lines_.size() && slice.elapsed() < kSliceMs) {
        const std::size_t end = std::min(lines_.size(), added_ + kLinesPerBatch);
        for (; added_ < end; ++added_) list_.Append(lines_[added_]);
        // One undo step for the whole search, as when the lines came at once.
        list_.Flush(flushed_);
        flushed_ = true;
    }
    return added_ == lines_.size();
}

bool TFoundLines::Undo() {
    if (!started_) return true;
    // The list follows the text box's change as it follows a user's.
    if (flushed_) memo_->Lines().TakeBackLastStep();
    flushed_ = false;
    memo_->SetCursor(cursorAnchor_, cursorPosition_);
    return true;
}

void TFoundLines::Finish() {
    if (ended_) ended_();
}

double TFoundLines::Fraction() const {
    return lines_.empty() ? 1.0 : static_cast<double>(added_) / static_cast<double>(lines_.size());
}
