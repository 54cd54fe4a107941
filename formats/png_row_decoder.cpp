// PNG pixel data inflated by ISA-L a row at a time, the row's filter undone
// against the row above, and its samples written into the surface: two
// rows' bytes besides the surface, whatever the picture's size.
#include "formats/png_row_decoder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formats/format_detail.h"
#include "formats/png_filters.h"
#include "formats/png_idat_reader.h"
#include "formats/png_row_colours.h"
#include "formats/zlib_inflater.h"

namespace {

int Channels(int colourType) { return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1; }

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
    TPngIdatReader idat(reader, firstIdatLength);
    TZlibInflater inflater(idat);
    TPixelSurface picture = TPixelSurface::Unfilled(header.width, header.height);
    // Each row's filter byte, bytes and slack; the one above the first is zeros.
    std::vector<std::uint8_t> above(1 + rowBytes + kPngRowSlack, 0), current(1 + rowBytes + kPngRowSlack);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(header.height));
    for (int y = 0; y < header.height; ++y) {
        CheckInflated(inflater.Inflate(current.data(), 1 + rowBytes));
        if (!UnfilterPngRow(current[0], current.data() + 1, above.data() + 1, rowBytes, bytesPerPixel))
            Fail("the PNG data is damaged (invalid scanline filter)");
        PngRowToWords(current.data() + 1, picture.MutableRowWords(y), header.width, channels, header.depth);
        std::swap(above, current);
        if (y % 64 == 0) ReportDone(limits.progress, static_cast<std::uint64_t>(y));
    }
    // What follows the last row is read too: the stream's checksum and every
    // chunk's CRC to the end pass before the picture does.
    CheckInflated(inflater.Finish());
    idat.ReadToEnd();
    ReportDone(limits.progress, static_cast<std::uint64_t>(header.height));
    return picture;
}
