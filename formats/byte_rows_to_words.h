#pragma once

// Rows of 8-bit samples as the picture's words (0xFF000000 | B << 16 |
// G << 8 | R), in the widest SIMD the processor has, chosen at run time:
// three-byte pixels are pulled apart and four-byte words put together with
// byte shuffles, a vector of pixels at a time. The portable loops beside
// them are the reference the SIMD ones are held to. Only for formats/.

#include <cstddef>
#include <cstdint>

// count pixels of B, G and R bytes (a 24-bit bitmap's).
void BgrToWords(const std::uint8_t* bgr, std::uint32_t* out, std::size_t count);
// count pixels of B, G, R and an unused byte (a 32-bit bitmap's).
void BgrxToWords(const std::uint8_t* bgrx, std::uint32_t* out, std::size_t count);
// count pixels of R, G and B bytes (a PPM's with 255 its largest value).
void RgbToWords(const std::uint8_t* rgb, std::uint32_t* out, std::size_t count);
// count grey bytes (a PGM's with 255 its largest value).
void GreyToWords(const std::uint8_t* grey, std::uint32_t* out, std::size_t count);

namespace byte_rows_portable {

void BgrToWords(const std::uint8_t* bgr, std::uint32_t* out, std::size_t count);
void BgrxToWords(const std::uint8_t* bgrx, std::uint32_t* out, std::size_t count);
void RgbToWords(const std::uint8_t* rgb, std::uint32_t* out, std::size_t count);
void GreyToWords(const std::uint8_t* grey, std::uint32_t* out, std::size_t count);

}  // namespace byte_rows_portable
