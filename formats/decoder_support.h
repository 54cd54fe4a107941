#pragma once

#include <cstdint>
#include <string>

#include "formats/picture_decoder.h"

// Shared by the decoders: throws std::runtime_error(reason).
[[noreturn]] void FailDecoding(const std::string& reason);
// Refuses a picture of more than limits.maxPixels pixels, or with a side
// above TPixelSurface::kMaxSide, naming its size.
void CheckPictureSize(std::uint64_t width, std::uint64_t height, const TDecodeLimits& limits);
// The reason for data that ends before the picture does.
inline constexpr const char* kEndsEarly = "the picture's data ends early";
