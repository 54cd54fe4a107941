#pragma once

#include <cstdint>

// A 16-bit sample rounded to the nearest 8-bit value, as Qt rounds it.
inline std::uint32_t RoundTo8(std::uint32_t v) { return (v + 128u - (v >> 8)) >> 8; }

// One unfiltered PNG row of grey, grey and alpha, RGB or RGBA samples
// (channels 1, 2, 3 or 4) at depth 8 or 16 bits, big-endian, as width
// surface words: 16-bit samples rounded, alpha laid over white. Reads and
// writes nothing past the row's pixels and words, which may lie at any
// address; the row and the words do not overlap. In the widest SIMD the
// processor has, chosen when first called.
void PngRowToWords(const std::uint8_t* row, std::uint32_t* out, int width, int channels, int depth);

// The same a pixel at a time in plain C++: for processors without SIMD,
// and the answer the SIMD versions are held to.
void PngRowToWordsPortable(const std::uint8_t* row, std::uint32_t* out, int width, int channels, int depth);
