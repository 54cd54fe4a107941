/*
 * Turns one stored row into surface words by the pixel depth. Indices go through the palette,
 * 16-bit and masked 32-bit pixels through their channels, and plain B, G, R rows to the vector
 * loops. Only the masked path can report alpha.
 */
#include "formats/bitmap/bitmap_rows.h"

#include <string>

#include "core/picture/pixel_surface.h"
#include "formats/byte_rows_to_words.h"
#include "formats/format_detail.h"

namespace {

// Packed indices of bits bits each through the palette.
template <int bits>
void SpreadIndices(const std::uint8_t* in, std::uint32_t* out, int width, const std::vector<std::uint32_t>& palette) {
    constexpr int perByte = 8 / bits;
    constexpr unsigned mask = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
        // The leftmost pixel sits in the highest bits: with 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const unsigned index = in[x / perByte] >> (8 - bits * (x % perByte + 1)) & mask;
        const std::uint32_t word = palette[index];
        // Palette colours are opaque and so never 0, which leaves 0 free to mark a missing entry.
        // The palette must hold 256 words, since the index isn't compared with its size.
        if (word == 0) {
            std::size_t colours = 0;
            while (colours < palette.size() && palette[colours] != 0) ++colours;
            Fail("bitmap: a pixel uses colour " + std::to_string(index) + " of a palette of " + std::to_string(colours));
        }
        out[x] = word;
    }
}

// Little-endian pixels of bytes bytes through the masks.
template <int bytes>
bool SpreadMasked(const std::uint8_t* in, std::uint32_t* out, int width, const TBitmapMasks& m) {
    const bool alpha = !m.alpha.Empty();
    std::uint32_t anyAlpha = 0;
    for (int x = 0; x < width; ++x, in += bytes) {
        std::uint32_t p = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8;
        if constexpr (bytes == 4) p |= std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
        // Without an alpha mask the word comes out opaque at once.
        const std::uint32_t a = alpha ? m.alpha.Of(p) : 0xFF;
        anyAlpha |= a;
        out[x] = a << 24 | m.blue.Of(p) << 16 | m.green.Of(p) << 8 | m.red.Of(p);
    }
    // A mask whose alphas are all 0 in this row gives false too.
    return alpha && anyAlpha != 0;
}

}  // namespace

bool SpreadBitmapRow(const TBitmapPixels& pixels, const std::uint8_t* in, std::uint32_t* out, int width) {
    switch (pixels.bits) {
    case 1: SpreadIndices<1>(in, out, width, pixels.palette); return false;
    case 4: SpreadIndices<4>(in, out, width, pixels.palette); return false;
    case 8: SpreadIndices<8>(in, out, width, pixels.palette); return false;
    case 16: return SpreadMasked<2>(in, out, width, pixels.masks);
    case 24: BgrToWords(in, out, static_cast<std::size_t>(width)); return false;
    default:
        if (pixels.masked) return SpreadMasked<4>(in, out, width, pixels.masks);
        BgrxToWords(in, out, static_cast<std::size_t>(width));
        return false;
    }
}
