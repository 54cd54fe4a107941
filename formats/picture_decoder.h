#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/byte_source.h"
#include "core/picture/pixel_surface.h"
#include "core/picture/work_progress.h"

// The formats that the program decodes itself, told by their first bytes.
enum class TPictureFormat { Bitmap, Png, Jpeg, Gif, Other };

// What a decoder may make, and whom it tells how far it has come.
struct TDecodeLimits {
    std::uint64_t maxPixels = UINT64_MAX;  // the most pixels a picture may have
    TWorkProgress* progress = nullptr;     // told rows done against the height; may cancel
};

// The format that head, a file's first bytes (16 are plenty), starts like.
TPictureFormat FormatOfHead(std::span<const std::uint8_t> head);

// Each decoder reads one picture from source into a surface of its own,
// writing rows straight into the surface's buffer (no second copy), and
// throws std::runtime_error whose what() is the reason in plain words when
// the data is not that format, is damaged, or ends early: nothing missing is
// ever filled in. The size is checked from the header against limits before
// the surface is allocated. TCancelled from the progress passes unchanged.
//
// Colours become 24-bit as Qt's readers made them: transparency laid over
// white with straight alpha, v' = (v a + 255 (255 - a) + 127) / 255 per
// channel; grey and palettes expanded; 16-bit channels rounded to 8 bits.
TPixelSurface DecodePng(TByteSource& source, const TDecodeLimits& limits);
// Honours the EXIF orientation, as Qt's readers did when asked to.
TPixelSurface DecodeJpeg(TByteSource& source, const TDecodeLimits& limits);
// The first image, on its logical screen; what it leaves uncovered, and its
// transparent colour, are white.
TPixelSurface DecodeGif(TByteSource& source, const TDecodeLimits& limits);
// The decoder above for format.
// REQUIRES: format != TPictureFormat::Other.
TPixelSurface DecodePictureFrom(TByteSource& source, TPictureFormat format, const TDecodeLimits& limits);
