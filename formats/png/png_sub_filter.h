#pragma once

// The quick PNG encoder's row filter: count picture words (R, G, B and an
// unused byte, in memory order) as the 3 * count bytes PNG filter "sub"
// makes of RGB: each byte less the same byte of the pixel to its left,
// the first pixel's less 0. In the widest SIMD the processor has, chosen at
// the first call; reads and writes nothing past either row. The portable
// loop is the answer the SIMD ones are held to.

#include <cstddef>
#include <cstdint>

void SubFilterWords(const std::uint32_t* words, std::uint8_t* out, std::size_t count);

namespace png_sub_portable {

void SubFilterWords(const std::uint32_t* words, std::uint8_t* out, std::size_t count);

}  // namespace png_sub_portable
