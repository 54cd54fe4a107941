#include "formats/decode_limits.h"

#include <string>

#include "core/picture/pixel_surface.h"
#include "formats/format_detail.h"

void CheckPictureSize(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0) Fail("the picture has no pixels (" + size + ")");
    constexpr auto kMaxSide = static_cast<std::uint64_t>(TPixelSurface::kMaxSide);
    if (width > kMaxSide || height > kMaxSide) Fail(size + " exceeds the largest side, " + std::to_string(kMaxSide));
    // Both sides are at most 2^29 here: the product cannot overflow.
    if (width * height > maxPixels) Fail(size + " is more than the largest picture, " + std::to_string(maxPixels) + " pixels");
}
