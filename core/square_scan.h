#pragma once

// The search, written once over any pixel reader so that a benchmark can run
// the very same steps with reads that cost a call each. A reader offers
// Width(), Height(), Pixel(x, y) and Window(left, top), the last true when
// every one of the 100 pixels of that 10 x 10 window, all of them read, is
// black.

#include "core/position_list.h"
#include "core/square_ops.h"

namespace square_scan {

// The probe reads its nine pixels column by column and stops at the first
// one that is not black.
template <class TReader>
bool ProbePasses(const TReader& reader, int x, int y) {
    for (int dx = 0; dx <= 6; dx += 3)
        for (int dy = 0; dy <= 6; dy += 3)
            if (reader.Pixel(x + dx, y + dy) != kBlack) return false;
    return true;
}

template <class TReader>
TCorner Locate(const TReader& reader, int cx, int cy) {
    TCorner result;
    for (int left = cx - 6; left <= cx - 3; ++left)
        for (int top = cy - 6; top <= cy - 3; ++top)
            if (reader.Window(left, top)) result = {left, top};  // the last one wins
    return result;
}

// Locates the square near a passing probe and logs its corner once. Kept out
// of line: probes rarely pass, and the scan loop stays small without it.
template <class TReader>
[[gnu::noinline]] void LogSquareNear(const TReader& reader, int x, int y, TPositionList& findList) {
    const TCorner corner = Locate(reader, x + 3, y + 3);
    if (corner.x == -1) return;
    const std::string text = FormatPosition(corner.x, corner.y);
    if (findList.IndexOf(text) == -1) findList.Append(text);
}

// Both loops test their bound after the step, asking the picture its size
// each time, so each runs at least once.
template <class TReader>
void Scan(const TReader reader, TPositionList& findList) {  // a reader is a small value
    int x = 1;
    do {
        int y = 1;
        do {
            if (ProbePasses(reader, x, y)) [[unlikely]]
                LogSquareNear(reader, x, y, findList);
            y += 3;
        } while (y <= reader.Height() - 5);
        x += 3;
    } while (x <= reader.Width() - 5);
}

// Reads straight from the picture's buffer: Pixel is an inline load, and a
// window that lies inside the picture is read row by row with one bounds test.
class TDirectReader {
public:
    explicit TDirectReader(const TPixelSurface& picture) : view_(picture.View()) {}

    int Width() const { return view_.Width(); }
    int Height() const { return view_.Height(); }
    ColourValue Pixel(int x, int y) const { return view_.Pixel(x, y); }

    bool Window(int left, int top) const {
        std::uint32_t any = 0;  // every bit set in any pixel read
        if (left >= 0 && top >= 0 && left <= Width() - kSquareSize && top <= Height() - kSquareSize) {
            for (int j = 0; j < kSquareSize; ++j) {
                const std::uint32_t* row = view_.RowWords(top + j) + left;
                for (int i = 0; i < kSquareSize; ++i) any |= row[i];
            }
            return (any & TPixelView::kColourMask) == kBlack;
        }
        // Partly outside: those reads give kNoPixel, so the window never qualifies.
        for (int i = 0; i < kSquareSize; ++i)
            for (int j = 0; j < kSquareSize; ++j) any |= Pixel(left + i, top + j);
        return any == kBlack;
    }

private:
    TPixelView view_;
};

}  // namespace square_scan
