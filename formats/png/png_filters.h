#pragma once

#include <cstddef>
#include <cstdint>

// How many bytes past a row's end UnfilterPngRow may read and overwrite:
// it moves a pixel's bytes as one word of up to eight.
inline constexpr std::size_t kPngRowSlack = 8;

// Undoes the filter of one PNG row in place (PNG's filter method 0): filter
// is the row's filter byte, row its length bytes after it, prior the row
// above with its filter already undone (all zeros above the first row),
// bytesPerPixel 1, 2, 3, 4, 6 or 8 (one byte for depths below 8). Both
// buffers must hold kPngRowSlack bytes more, whose values are lost. False
// for a filter byte that names no filter; the row is then left as it was.
// A row undone in pieces gives from, a multiple of bytesPerPixel: its bytes
// before from (of row and prior) are the piece before, already undone.
// In the widest SIMD the processor has, chosen when first called.
bool UnfilterPngRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bytesPerPixel,
                    std::size_t from = 0);

// The same without Highway, a pixel's bytes side by side in one vector of
// the compiler's: for processors without SIMD, the tails of the SIMD
// versions, and the answer they are held to.
bool UnfilterPngRowPortable(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bytesPerPixel,
                            std::size_t from = 0);
