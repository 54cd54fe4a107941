// PNG pixel data inflated by ISA-L a row at a time, the row's filter undone
// against the row above, and its samples written into the surface: two
// rows' bytes besides the surface, whatever the picture's size.
#include "formats/png_row_decoder.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "formats/format_detail.h"
#include "formats/png_filters.h"
#include "formats/png_idat_reader.h"
#include "formats/png_row_colours.h"
#include "formats/zlib_inflater.h"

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

}  // namespace

bool PngRowDecoderTakes(int colourType, int depth, bool interlaced, bool transparentColour) {
    const bool samples = colourType == 0 || colourType == 2 || colourType == 4 || colourType == 6;
    return samples && (depth == 8 || depth == 16) && !interlaced && !transparentColour;
}

TPixelSurface DecodePngRows(TBufferedReader& reader, std::uint32_t firstIdatLength, const TPngRowsHeader& header,
                            const TDecodeLimits& limits) {
    const int channels = Channels(header.colourType);
    const int bytesPerPixel = channels * header.depth / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(header.width) * bytesPerPixel;
    TPngIdatReader idat(reader, firstIdatLength, header.paletteClosed);
    TZlibInflater inflater(idat);
    TPixelSurface picture = TPixelSurface::Unfilled(header.width, header.height);
    // Each row's filter byte, bytes and slack; the one above the first is zeros.
    TRowBuffer above = ZeroedRow(1 + rowBytes + kPngRowSlack), current = ZeroedRow(1 + rowBytes + kPngRowSlack);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(header.height));
    for (int y = 0; y < header.height; ++y) {
        CheckInflated(inflater.Inflate(current.get(), 1 + rowBytes));
        if (!UnfilterPngRow(current[0], current.get() + 1, above.get() + 1, rowBytes, bytesPerPixel))
            Fail("the PNG data is damaged (invalid scanline filter)");
        PngRowToWords(current.get() + 1, picture.MutableRowWords(y), header.width, channels, header.depth);
        std::swap(above, current);
        if (y % 64 == 0) ReportDone(limits.progress, static_cast<std::uint64_t>(y));
    }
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
