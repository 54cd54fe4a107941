#include "window/selection_outlines.h"

#include <QElapsedTimer>
#include "window/lists/memo.h"
#include <algorithm>

#include "window/lists/positions_at_cursor.h"
#include "window/view/image_view.h"

namespace {

// Read between looks at the clock.
constexpr int kLinesPerLook = 256;

}  // namespace

TSelectionOutlines::TSelectionOutlines(TImageView* view, QObject* parent) : QObject(parent), view_(view) {
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &TSelectionOutlines::ReadSlice);
}

void TSelectionOutlines::Follow(const TMemo* edit) {
    slices_.stop();
    edit_ = edit;
    if (!edit) return view_->SetOutlines({});
    const TCursorLines lines = CursorLines(*edit);
    if (lines.Count() <= kAtOnce) return view_->SetOutlines(PositionsOnLines(*edit, lines.first, lines.last));
    view_->SetOutlines({});
    next_ = lines.first;
    last_ = lines.last;
    slices_.start();
}

void TSelectionOutlines::ReadSlice() {
    // Every change of the text or the cursor comes through Follow first, so
    // the lines still stand where they stood when the reading began.
    QElapsedTimer slice;
    slice.start();
    std::vector<TCorner> found;
    while (next_ <= last_ && slice.elapsed() < kSliceMs) {
        const int end = std::min(last_, next_ + kLinesPerLook - 1);
        const std::vector<TCorner> some = PositionsOnLines(*edit_, next_, end);
        found.insert(found.end(), some.begin(), some.end());
        next_ = end + 1;
    }
    view_->AddOutlines(std::move(found));
    if (next_ > last_) slices_.stop();
}
