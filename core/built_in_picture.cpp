#include <cstdint>
#include <span>

#include "core/pixel_surface.h"

// The bytes of resources/picture.bmp, embedded at build time.
extern const std::span<const std::uint8_t> kBuiltInPictureFile;

TPixelSurface BuiltInPicture() { return DecodeBitmap(kBuiltInPictureFile); }
