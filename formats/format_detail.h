#pragma once

// Shared by the files of formats/ and by nothing outside it: not among the
// library's public headers.

#include <cstdint>
#include <string>

#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"

// Refuses what is being read, with the reason a user reads: throws
// TUserError(reason).
[[noreturn]] inline void Fail(const std::string& reason) { throw TUserError(reason); }

// The reason for data that ends before the picture does.
inline constexpr const char* kEndsEarly = "the picture's data ends early";

// The 32-bit number in the four bytes at p, high byte first (PNG's order).
inline std::uint32_t Big32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The white space and digits of C's "C" locale, whatever the locale.
constexpr bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
constexpr bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The bitmaps that DecodeBitmap reads, from source a strip of rows at a
// time (bitmap/bitmap_format.cpp).
TPixelSurface DecodeBitmapStream(TByteSource& source, const TDecodeLimits& limits);

// A JPEG's pixels as stored, its EXIF orientation not applied: a JPEG inside
// a document (a PDF page's picture) is placed by the document, which viewers
// follow, not by its EXIF (jpeg_format.cpp). A CMYK JPEG's samples are
// taken as Adobe writes them, inverted (as a JPEG file alone is read), unless
// cmykInverted is false: a PDF says by its /Decode which they are.
TPixelSurface DecodeJpegAsStored(TByteSource& source, const TDecodeLimits& limits, bool cmykInverted = true);
