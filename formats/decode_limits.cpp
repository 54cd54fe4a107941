#include "formats/decode_limits.h"

#include <string>

#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"

void CheckPictureSize(std::uint64_t width, std::uint64_t height, const TDecodeLimits& limits) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0) throw TUserError("the picture has no pixels (" + size + ")");
    constexpr auto kMaxSide = static_cast<std::uint64_t>(TPixelSurface::kMaxSide);
    if (width > kMaxSide || height > kMaxSide) throw TUserError(size + " exceeds the largest side, " + std::to_string(kMaxSide));
    // Both sides are at most 2^29 here: the product cannot overflow.
    if (width * height > limits.maxPixels)
        throw TUserError(size + " is more than the largest picture, " + std::to_string(limits.maxPixels) + " pixels");
    // Only a picture that a read could make may stop a read that wants less:
    // the refusals above are the file's own reasons, whoever reads it.
    if (limits.progress) limits.progress->ThrowIfMorePixelsThanWanted(width * height);
}
