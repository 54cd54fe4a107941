#pragma once

#include <cstdint>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "formats/byte_sink.h"

// Writes picture as a PNG of 8-bit red, green and blue (colour type 2, not
// interlaced), every row filtered "sub" and compressed with run-length
// matching only. Those settings cost a quarter of zlib's default on both a
// noisy scan and a clean page, for files within a few percent of its size on
// scans (noise defeats the long matches the default searches for) and a few
// times larger on flat pictures, which are small either way.
// Rows are converted one at a time: no copy of the picture is made.
// Throws std::length_error for a picture with no pixels, std::bad_alloc when
// the file does not fit in memory.
std::vector<std::uint8_t> EncodePng(const TPixelSurface& picture);

// The same file handed to write as it is made: a piece of some kilobytes
// at a time, never the whole file. What write throws passes unchanged.
void EncodePng(const TPixelSurface& picture, const TWriteBytes& write);
