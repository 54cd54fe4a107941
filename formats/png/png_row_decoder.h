#pragma once

#include <cstddef>
#include <cstdint>

#include "core/picture/pixel_surface.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"

// What a PNG's chunks before the pixels say, as far as DecodePngRows needs it.
struct TPngRowsHeader {
    int width = 0;
    int height = 0;
    int colourType = 0;  // 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA
    int depth = 8;
    bool paletteClosed = false;  // a bKGD or hIST came first: a PLTE after the pixels is refused
};

// Rows of more bytes than this are read a piece of this size at a time.
inline constexpr std::size_t kPngPieceBytes = 64 * 1024;

// Whether DecodePngRows reads such a PNG: rows in order (not interlaced) of
// grey, grey and alpha, RGB or RGBA at 8 or 16 bits, no tRNS colour. The
// pictures people's programs write; libspng reads the rest.
bool PngRowDecoderTakes(int colourType, int depth, bool interlaced, bool transparentColour);

// Decodes the pixels of a PNG whose chunks before the first IDAT were read
// and checked, from reader standing just past the first IDAT's header
// (firstIdatLength its length field), row by row into the surface, and then
// reads the chunks to IEND. Throws TUserError with the reason for damage and
// for data that ends early; the size must have passed CheckPictureSize.
TPixelSurface DecodePngRows(TBufferedReader& reader, std::uint32_t firstIdatLength, const TPngRowsHeader& header,
                            const TDecodeLimits& limits);
