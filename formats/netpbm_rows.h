#pragma once

// A raw PBM's, PGM's or PPM's row as the picture's words (0xFF000000 |
// B << 16 | G << 8 | R), in the widest SIMD the processor has, chosen at
// the first call. Each reads and writes nothing past its row; the rows and
// words may start at any address. The portable loops beside them are the
// answer the SIMD ones are held to. Only for formats/.

#include <cstddef>
#include <cstdint>

// count pixels of packed bits, (count + 7) / 8 bytes, the leftmost pixel
// in a byte's highest bit; 1 is black, 0 white.
void PbmBitsToWords(const std::uint8_t* bits, std::uint32_t* out, std::size_t count);

// count pixels of channels samples each (1, grey, or 3, R, G and B) from
// 0 to largest (1 ... 65535): one byte a sample, or two with the high
// byte first when largest is above 255. Each becomes the 8-bit value
// nearest sample * 255 / largest, (sample * 255 + largest / 2) / largest.
// Returns how many samples from the first are at most largest: all
// count * channels of them, or the place of the first above largest (the
// caller names it), the words of the pixels before it written.
std::size_t ScaledSamplesToWords(const std::uint8_t* samples, std::uint32_t* out, std::size_t count, int channels,
                                 std::uint32_t largest);

namespace netpbm_rows_portable {

void PbmBitsToWords(const std::uint8_t* bits, std::uint32_t* out, std::size_t count);
std::size_t ScaledSamplesToWords(const std::uint8_t* samples, std::uint32_t* out, std::size_t count, int channels,
                                 std::uint32_t largest);

}  // namespace netpbm_rows_portable
