#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/picture/pixel_surface.h"

// Reads a Windows bitmap file as the bitmap row of the table of formats
// does: palettes of 1, 4 and 8 bits, 16 bits (5-5-5, or bit fields), 24
// bits, and 32 bits (the fourth byte unused, or bit fields, whose alpha is
// laid over white unless it is 0 throughout); an info header of 40 bytes
// or a later version, rows bottom-up or top-down, padded to four bytes.
// Throws TUserError naming what is wrong with anything else (compression,
// an index beyond the palette, masks that are empty, overlap or are not one
// run of bits); sizes that the file cannot back, above
// TPixelSurface::kMaxSide or of more than maxPixels pixels are refused before
// anything is allocated.
TPixelSurface DecodeBitmap(std::span<const std::uint8_t> file, std::uint64_t maxPixels = UINT64_MAX);

// Writes picture as a 24-bit bottom-up bitmap with a 40-byte info header,
// zero padding and zero resolution, the layout of the built-in picture.
// Throws std::length_error for a picture with no pixels (a bitmap cannot
// hold one) or one whose file would pass the format's 4 GiB size fields.
std::vector<std::uint8_t> EncodeBitmap(const TPixelSurface& picture);

// The bytes of the file that EncodeBitmap writes for a picture of this size.
// REQUIRES: 0 <= width, height <= TPixelSurface::kMaxSide.
std::uint64_t BitmapFileSize(int width, int height);
