#pragma once

// The search, written once over any pixel reader so that a benchmark can run
// the very same steps with reads that cost a call each.
//
// A reader offers Width(), Height(), Pixel(x, y), and two steps that it may
// do its own way or leave to the helpers below:
//   MarkFirstReads(y, count, onBlack): reads (1 + 3i, y) for 0 <= i < count
//     and calls onBlack(i) for each that is black, in ascending i;
//   Locate(cx, cy): as LocateSquare, reading all 100 pixels of each window.
//
// The probes' first reads are made a grid row at a time, where the picture's
// rows lie in memory one after the other; then the probes that start on
// black go on, in the search's order (by column, then row), from their
// second read, stopping at the first that is not black. The probes that
// pass are located last, in the same order, so that a reader offering
// PrefetchLocate(cx, cy) can start loading a locate's rows a few locates
// ahead: their cache misses overlap instead of queueing. Reads change
// nothing, so the lines and their order are those of probing and locating
// in turn.

#include <bit>
#include <cstdint>
#include <vector>

#include "core/lists/position_list.h"
#include "core/search/scan_kernels.h"
#include "core/picture/corner.h"
#include "core/search/square_size.h"
#include "core/picture/work_progress.h"

namespace square_scan {

// The grid's values along a side of size: 1, 4, ... while <= size - 5, and
// at least the first (the search's loops test after the step).
inline int GridCount(int size) { return size - 5 >= 4 ? 1 + (size - 6) / 3 : 1; }

// Which probes of the grid start on black: a bit per grid point, each grid
// column's bits together, so that they come out in the search's order.
class TProbeStarts {
public:
    // One bit a probe, a column's after another's with no word of its own:
    // a picture of a few very long rows costs a bit a probe, not a word a
    // column.
    TProbeStarts(int columns, int rows)
        : rows_(static_cast<std::size_t>(rows)), bits_((static_cast<std::size_t>(columns) * rows_ + 63) / 64) {}

    void Set(int i, int j) {
        const std::size_t bit = static_cast<std::size_t>(i) * rows_ + static_cast<std::size_t>(j);
        bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }

    // Calls f(j) for every j set in column i, ascending.
    template <class F>
    void ForEachInColumn(int i, F f) const {
        const std::size_t begin = static_cast<std::size_t>(i) * rows_, end = begin + rows_;
        for (std::size_t w = begin / 64; 64 * w < end; ++w) {
            std::uint64_t bits = bits_[w];
            if (64 * w < begin) bits &= ~std::uint64_t{0} << (begin - 64 * w);  // the column before's
            if (end - 64 * w < 64) bits &= (std::uint64_t{1} << (end - 64 * w)) - 1;  // the column after's
            for (; bits; bits &= bits - 1) f(static_cast<int>(64 * w + static_cast<std::size_t>(std::countr_zero(bits)) - begin));
        }
    }

private:
    std::size_t rows_;
    std::vector<std::uint64_t> bits_;
};

// MarkFirstReads by one Pixel call per grid point.
template <class TReader, class F>
void MarkFirstReadsByPixels(const TReader& reader, int y, int count, F onBlack) {
    for (int i = 0; i < count; ++i)
        if (reader.Pixel(1 + 3 * i, y) == kBlack) onBlack(i);
}

// Locate by one Window call per corner.
template <class TReader>
TCorner LocateByWindows(const TReader& reader, int cx, int cy) {
    TCorner result;
    for (int left = cx - 6; left <= cx - 3; ++left)
        for (int top = cy - 6; top <= cy - 3; ++top)
            if (reader.Window(left, top)) result = {left, top};  // the last one wins
    return result;
}

// The probe's reads after its first, column by column, stopping at the first
// that is not black.
template <class TReader>
bool RestOfProbePasses(const TReader& reader, int x, int y) {
    for (int dx = 0; dx <= 6; dx += 3)
        for (int dy = dx == 0 ? 3 : 0; dy <= 6; dy += 3)
            if (reader.Pixel(x + dx, y + dy) != kBlack) return false;
    return true;
}

// Locates the square near a passing probe and hands its corner, if any, to
// log (which keeps each corner once).
template <class TReader, class TLog>
void LogSquareNear(const TReader& reader, int x, int y, TLog& log) {
    const TCorner corner = reader.Locate(x + 3, y + 3);
    if (corner.x == -1) return;
    log(corner);
}

// Logs a corner into a find list once, as its position text.
struct TListLog {
    TPositionList& findList;
    void operator()(TCorner corner) const {
        const std::string text = FormatPosition(corner.x, corner.y);
        if (findList.IndexOf(text) == -1) findList.Append(text);
    }
};

// How many locates ahead their rows are requested.
inline constexpr std::size_t kPrefetchAhead = 4;

// How many locates between two reports of progress.
inline constexpr std::size_t kLocatesPerReport = 1024;

// Gives back how many probes passed (each located once). With progress,
// reports grid rows marked, grid columns probed and locates made, and stops
// with TCancelled when cancelled (log may then have had some of the corners).
// log is called with each corner located, in the search's order; TListLog
// makes it a find list's lines.
template <class TReader, class TLog>
std::int64_t Scan(const TReader reader, TLog&& log, TWorkProgress* progress = nullptr) {  // a reader is a small value
    const int columns = GridCount(reader.Width());
    const int rows = GridCount(reader.Height());
    std::uint64_t done = 0;
    ReportTotal(progress, static_cast<std::uint64_t>(rows) + columns);
    TProbeStarts starts(columns, rows);
    for (int j = 0; j < rows; ++j) {
        reader.MarkFirstReads(1 + 3 * j, columns, [&](int i) { starts.Set(i, j); });
        ReportDone(progress, ++done);
    }

    std::vector<TCorner> passed;  // the probes that passed, in the search's order
    for (int i = 0; i < columns; ++i) {
        starts.ForEachInColumn(i, [&](int j) {
            const int x = 1 + 3 * i, y = 1 + 3 * j;
            if (RestOfProbePasses(reader, x, y)) [[unlikely]]
                passed.push_back({x, y});
        });
        ReportDone(progress, ++done);
    }

    ReportTotal(progress, done + passed.size());
    // Each passed probe logs at most one corner: a log that keeps them can
    // take room for all at once instead of growing by doubling (which holds
    // the old and the new buffer together, and up to twice what it needs).
    if constexpr (requires { log.Reserve(passed.size()); }) log.Reserve(passed.size());
    for (std::size_t k = 0; k < passed.size(); ++k) {
        if (k % kLocatesPerReport == 0) ReportDone(progress, done + k);
        if constexpr (requires { reader.PrefetchLocate(0, 0); }) {
            if (k + kPrefetchAhead < passed.size())
                reader.PrefetchLocate(passed[k + kPrefetchAhead].x + 3, passed[k + kPrefetchAhead].y + 3);
        }
        LogSquareNear(reader, passed[k].x, passed[k].y, log);
    }
    ReportDone(progress, done + passed.size());
    return static_cast<std::int64_t>(passed.size());
}

// Reads straight from the picture's buffer: Pixel is an inline load, and the
// two inner loops run in the processor's widest kernels.
class TDirectReader {
public:
    explicit TDirectReader(const TPixelSurface& picture, const TScanKernels& kernels = ActiveScanKernels())
        : view_(picture.View()), kernels_(&kernels) {}

    int Width() const { return view_.Width(); }
    int Height() const { return view_.Height(); }
    ColourValue Pixel(int x, int y) const { return view_.Pixel(x, y); }

    // True when all 100 pixels of the 10 x 10 window at (left, top) are black.
    bool Window(int left, int top) const {
        std::uint32_t any = 0;  // every bit set in any pixel read
        for (int i = 0; i < kSquareSize; ++i)
            for (int j = 0; j < kSquareSize; ++j) any |= Pixel(left + i, top + j);
        return any == kBlack;
    }

    template <class F>
    void MarkFirstReads(int y, int count, F onBlack) const {
        // Only a picture under 2 pixels wide or high has grid points outside it.
        if (1 + 3 * (count - 1) >= Width() || y >= Height()) return MarkFirstReadsByPixels(*this, y, count, onBlack);
        constexpr int kBlock = 1024;  // grid points per kernel call
        std::uint64_t chunks[kBlock / 16];
        const std::uint32_t* first = view_.RowWords(y) + 1;
        for (int start = 0; start < count; start += kBlock) {
            const int n = count - start < kBlock ? count - start : kBlock;
            kernels_->markBlackEveryThird(first + 3 * start, n, chunks);
            for (int c = 0; 16 * c < n; ++c)
                for (std::uint64_t bits = chunks[c]; bits; bits &= bits - 1)
                    onBlack(start + 16 * c + std::countr_zero(bits) / 3);
        }
    }

    // Asks for the 13 rows that Locate(cx, cy) will read, without waiting.
    void PrefetchLocate(int cx, int cy) const {
        const int left = cx - 6, top = cy - 6;
        if (left < 0 || top < 0 || left > Width() - 13 || top > Height() - 13) return;
        for (int r = 0; r < 13; ++r) {
            const std::uint32_t* row = view_.RowWords(top + r) + left;
            __builtin_prefetch(row);
            __builtin_prefetch(row + 12);  // a row of 13 words may span two cache lines
        }
    }

    TCorner Locate(int cx, int cy) const {
        const int left = cx - 6, top = cy - 6;  // the 13 x 13 pixels that the 16 windows cover
        if (left < 0 || top < 0 || left > Width() - 13 || top > Height() - 13) return LocateByWindows(*this, cx, cy);
        const unsigned black = kernels_->blackWindows(view_.RowWords(top) + left, Width());
        if (black == 0) return {};
        const int last = std::bit_width(black) - 1;  // bit 4 * dl + dt: the last window in the search's order
        return {left + last / 4, top + last % 4};
    }

private:
    TPixelView view_;
    const TScanKernels* kernels_;
};

}  // namespace square_scan
