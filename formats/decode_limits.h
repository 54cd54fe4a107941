#pragma once

#include <cstdint>

#include "core/picture/work_progress.h"

// What a decoder may make, and whom it tells how far it has come. Meant to be
// copied.
struct TDecodeLimits {
    std::uint64_t maxPixels = UINT64_MAX;  // the most pixels a picture may have
    TWorkProgress* progress = nullptr;     // told rows done against the height; may cancel
};

// The one size check of every format, the program's own and Qt's: throws
// TUserError naming the size ("20000 x 20000 is more than the largest
// picture, 100000000 pixels") for a picture with no pixels, a side above
// TPixelSurface::kMaxSide, or more than limits.maxPixels pixels; then
// TCancelled for one larger than limits.progress wants
// (TWorkProgress::StopAbovePixels). Made from the header, before anything
// is allocated.
void CheckPictureSize(std::uint64_t width, std::uint64_t height, const TDecodeLimits& limits);
