#include <cstdint>
#include <span>

#include "core/picture/pixel_surface.h"
#include "formats/bitmap/bitmap_codec.h"

// The bytes of resources/picture.bmp, embedded at build time.
extern const std::span<const std::uint8_t> kBuiltInPictureFile;

TPixelSurface BuiltInPicture() { return DecodeBitmap(kBuiltInPictureFile); }
