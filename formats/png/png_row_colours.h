#pragma once

#include <cstdint>

// A 16-bit sample rounded to the nearest 8-bit value, as Qt rounds it.
inline std::uint32_t RoundTo8(std::uint32_t v) { return (v + 128u - (v >> 8)) >> 8; }

// One unfiltered PNG row of grey, grey and alpha, RGB or RGBA samples
// (channels 1, 2, 3 or 4) at depth 8 or 16 bits, big-endian, as width
// surface words: 16-bit samples rounded, alpha laid over white.
void PngRowToWords(const std::uint8_t* row, std::uint32_t* out, int width, int channels, int depth);
