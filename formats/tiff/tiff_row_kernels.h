#pragma once

// Private to formats/: the commonest TIFF rows made words of the surface in
// SIMD, the widest the processor has (chosen once at run time), each beside
// the portable loop that it must match word for word. Words are
// 0xFF000000 | blue << 16 | green << 8 | red, as the surface holds them.

#include <cstdint>

// 1-bit pixels into words: bit 0 becomes zero, bit 1 one. The row's first
// pixel is bit firstBit (0 to 7) of bits[0], counted from the high bit
// (FillOrder 1) or, lsbFirst, from the low bit (FillOrder 2).
struct TBitRow {
    const std::uint8_t* bits = nullptr;
    int firstBit = 0;
    bool lsbFirst = false;
};
void BitsToWords(const TBitRow& row, std::uint32_t* out, int width, std::uint32_t zero, std::uint32_t one);
void BitsToWordsPortable(const TBitRow& row, std::uint32_t* out, int width, std::uint32_t zero, std::uint32_t one);

// 8-bit grey, one sample a pixel, opaque; minIsWhite: 0 is white.
void GreyToWords(const std::uint8_t* grey, std::uint32_t* out, int width, bool minIsWhite);
void GreyToWordsPortable(const std::uint8_t* grey, std::uint32_t* out, int width, bool minIsWhite);

// 8-bit RGB, three samples a pixel side by side, opaque.
void RgbToWords(const std::uint8_t* rgb, std::uint32_t* out, int width);
void RgbToWordsPortable(const std::uint8_t* rgb, std::uint32_t* out, int width);
