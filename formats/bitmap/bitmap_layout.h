#pragma once

// The bitmap layout that both the bitmap decoder and its encoder know; only
// for formats/.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kBitmapFileHeaderSize = 14;
inline constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
inline constexpr std::uint16_t kBitmapBitsPerPixel = 24;
inline constexpr std::uint32_t kBitmapNoCompression = 0;

// Bytes of one stored row: three per pixel, padded to a multiple of four.
constexpr std::uint64_t BitmapRowBytes(std::uint64_t width) { return (width * 3 + 3) / 4 * 4; }
