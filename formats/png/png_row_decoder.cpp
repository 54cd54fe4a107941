// PNG pixel data inflated by ISA-L a row at a time, the row's filter undone
// against the row above, and its samples written into the surface. A row
// wider than a piece goes a piece at a time, so that a picture of one long
// row costs no more than its surface (see DecodeWideRows).
#include "formats/png/png_row_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "formats/format_detail.h"
#include "formats/png/png_filters.h"
#include "formats/png/png_idat_reader.h"
#include "formats/png/png_row_colours.h"
#include "formats/png/zlib_inflater.h"

namespace {

int Channels(int colourType) { return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1; }

struct TFree {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};
using TRowBuffer = std::unique_ptr<std::uint8_t[], TFree>;

// A row of zeros from calloc, whose pages the system zeroes only as they
// are first written: a file of a few bytes that claims a row of gigabytes
// is refused at the end of its data, having touched no more than it filled.
TRowBuffer ZeroedRow(std::size_t bytes) {
    auto* row = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    if (!row) throw std::bad_alloc();
    return TRowBuffer(row);
}

void CheckInflated(TZlibInflater::TResult result) {
    switch (result) {
    case TZlibInflater::TResult::kDone: return;
    case TZlibInflater::TResult::kEnded: Fail(kEndsEarly);
    case TZlibInflater::TResult::kDamaged: Fail("the PNG data is damaged (its compressed pixel data is invalid)");
    case TZlibInflater::TResult::kChecksum: Fail("the PNG data is damaged (the checksum of its pixel data does not match)");
    }
}

void FailFilter() { Fail("the PNG data is damaged (invalid scanline filter)"); }

// What the rows are: the picture's shape in bytes.
struct TRowShape {
    int width = 0, height = 0, channels = 0, depth = 0, bytesPerPixel = 0;
    std::size_t rowBytes = 0;
};

// Rows of at most a piece: two rows' bytes, the row above swapped in.
void DecodeNarrowRows(TZlibInflater& inflater, TPixelSurface& picture, const TRowShape& s, const TDecodeLimits& limits) {
    // Each row's filter byte, bytes and slack; the one above the first is zeros.
    TRowBuffer above = ZeroedRow(1 + s.rowBytes + kPngRowSlack), current = ZeroedRow(1 + s.rowBytes + kPngRowSlack);
    for (int y = 0; y < s.height; ++y) {
        CheckInflated(inflater.Inflate(current.get(), 1 + s.rowBytes));
        if (!UnfilterPngRow(current[0], current.get() + 1, above.get() + 1, s.rowBytes, s.bytesPerPixel)) FailFilter();
        PngRowToWords(current.get() + 1, picture.MutableRowWords(y), s.width, s.channels, s.depth);
        std::swap(above, current);
        if (y % 64 == 0) ReportDone(limits.progress, static_cast<std::uint64_t>(y));
    }
}

// Rows wider than a piece: each inflated, undone and turned into words a
// piece at a time, against the same piece of the row above. The row above
// is kept whole, in bytes as filtered rows need it, in one place that each
// row overwrites piece by piece as it is read (none for a single row, whose
// row above is zeros). With up to 4 bytes a pixel that place is the end of
// the surface's last row, written last: the picture costs nothing besides
// its surface and two pieces. The last row's words, written from its
// start, never reach a byte of the row above before it is read (its pixel x
// lies at or past word x). 16-bit RGB and RGBA rows, of 6 and 8 bytes a
// pixel, do not fit there: theirs is a buffer of its own.
void DecodeWideRows(TZlibInflater& inflater, TPixelSurface& picture, const TRowShape& s, const TDecodeLimits& limits) {
    const std::size_t bpp = static_cast<std::size_t>(s.bytesPerPixel);
    const std::size_t pieceBytes = kPngPieceBytes / bpp * bpp;
    // Each piece after bpp bytes that end the piece before (its left
    // pixel, and the one above that), and slack.
    TRowBuffer current = ZeroedRow(bpp + pieceBytes + kPngRowSlack), above = ZeroedRow(bpp + pieceBytes + kPngRowSlack);
    TRowBuffer ownRowAbove;
    std::uint8_t* rowAbove = nullptr;
    if (s.height > 1 && bpp <= 4) {
        auto* lastRow = reinterpret_cast<std::uint8_t*>(picture.MutableRowWords(s.height - 1));
        rowAbove = lastRow + 4 * static_cast<std::size_t>(s.width) - s.rowBytes;
    } else if (s.height > 1) {
        ownRowAbove = ZeroedRow(s.rowBytes);
        rowAbove = ownRowAbove.get();
    }
    for (int y = 0; y < s.height; ++y) {
        std::uint8_t filter = 0;
        CheckInflated(inflater.Inflate(&filter, 1));
        std::uint32_t* words = picture.MutableRowWords(y);
        for (std::size_t at = 0; at < s.rowBytes; at += pieceBytes) {
            const std::size_t length = std::min(pieceBytes, s.rowBytes - at);
            CheckInflated(inflater.Inflate(current.get() + bpp, length));
            if (y == 0) std::memset(above.get() + bpp, 0, length);
            else std::memcpy(above.get() + bpp, rowAbove + at, length);
            const std::size_t from = at == 0 ? 0 : bpp;
            if (!UnfilterPngRow(filter, current.get() + bpp - from, above.get() + bpp - from, from + length, s.bytesPerPixel, from))
                FailFilter();
            PngRowToWords(current.get() + bpp, words + at / bpp, static_cast<int>(length / bpp), s.channels, s.depth);
            if (y + 1 < s.height) std::memcpy(rowAbove + at, current.get() + bpp, length);
            std::memcpy(current.get(), current.get() + length, bpp);
            std::memcpy(above.get(), above.get() + length, bpp);
        }
        ReportDone(limits.progress, static_cast<std::uint64_t>(y));
    }
}

}  // namespace

bool PngRowDecoderTakes(int colourType, int depth, bool interlaced, bool transparentColour) {
    const bool samples = colourType == 0 || colourType == 2 || colourType == 4 || colourType == 6;
    return samples && (depth == 8 || depth == 16) && !interlaced && !transparentColour;
}

TPixelSurface DecodePngRows(TBufferedReader& reader, std::uint32_t firstIdatLength, const TPngRowsHeader& header,
                            const TDecodeLimits& limits) {
    TRowShape shape{.width = header.width, .height = header.height, .channels = Channels(header.colourType), .depth = header.depth};
    shape.bytesPerPixel = shape.channels * header.depth / 8;
    shape.rowBytes = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(shape.bytesPerPixel);
    TPngIdatReader idat(reader, firstIdatLength, header.paletteClosed);
    TZlibInflater inflater(idat);
    TPixelSurface picture = TPixelSurface::Unfilled(header.width, header.height);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(header.height));
    if (shape.rowBytes <= kPngPieceBytes) DecodeNarrowRows(inflater, picture, shape, limits);
    else DecodeWideRows(inflater, picture, shape, limits);
    const std::size_t rowBytes = shape.rowBytes;
    // What follows the last row is read too: the stream's checksum and every
    // chunk's CRC to the end pass before the picture does. A stream that
    // holds more again than the picture's rows (libspng never looks past
    // them) is not inflated to its end: its checksum is left unchecked, the
    // cost of the rest bounded by that of the picture.
    CheckInflated(inflater.Finish(static_cast<std::uint64_t>(header.height) * (rowBytes + 1)));
    idat.ReadToEnd();
    ReportDone(limits.progress, static_cast<std::uint64_t>(header.height));
    return picture;
}
