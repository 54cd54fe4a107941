// PNG samples to words a pixel at a time: for processors without SIMD, and
// the answer png_row_colours_simd.cpp is held to.
#include "formats/png/png_row_colours.h"

#include "core/picture/over_white.h"
#include "core/picture/pixel_surface.h"

namespace {

constexpr std::uint32_t kOpaque = TPixelSurface::kOpaque;

std::uint32_t Word(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return kOpaque | b << 16 | g << 8 | r; }

std::uint32_t Word(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    if (a == 255) return Word(r, g, b);
    return Word(OverWhite(r, a), OverWhite(g, a), OverWhite(b, a));
}

// Sample c of the pixel at p, rounded to 8 bits.
template <int kDepth>
std::uint32_t Sample(const std::uint8_t* p, int c) {
    if constexpr (kDepth == 8) return p[c];
    else return RoundTo8(static_cast<std::uint32_t>(p[2 * c]) << 8 | p[2 * c + 1]);
}

template <int kChannels, int kDepth>
void ToWords(const std::uint8_t* row, std::uint32_t* out, int width) {
    constexpr int kBytes = kChannels * kDepth / 8;
    constexpr bool kAlpha = kChannels == 2 || kChannels == 4;
    // Alpha is mostly opaque: the row is first written as if it were all,
    // and laid over white again only when it was not.
    std::uint32_t allAlpha = 255;  // the alphas ANDed: 255 when all are
    const std::uint8_t* p = row;
    for (int x = 0; x < width; ++x, p += kBytes) {
        const std::uint32_t r = Sample<kDepth>(p, 0);
        if constexpr (kChannels <= 2) out[x] = kOpaque | r * 0x010101u;
        else out[x] = Word(r, Sample<kDepth>(p, 1), Sample<kDepth>(p, 2));
        if constexpr (kAlpha) allAlpha &= Sample<kDepth>(p, kChannels - 1);
    }
    if (!kAlpha || allAlpha == 255) return;
    p = row;
    for (int x = 0; x < width; ++x, p += kBytes) {
        const std::uint32_t r = Sample<kDepth>(p, 0), a = Sample<kDepth>(p, kChannels - 1);
        if constexpr (kChannels == 2) out[x] = Word(r, r, r, a);
        else out[x] = Word(r, Sample<kDepth>(p, 1), Sample<kDepth>(p, 2), a);
    }
}

template <int kDepth>
void ToWordsAt(const std::uint8_t* row, std::uint32_t* out, int width, int channels) {
    switch (channels) {
    case 1: ToWords<1, kDepth>(row, out, width); break;
    case 2: ToWords<2, kDepth>(row, out, width); break;
    case 3: ToWords<3, kDepth>(row, out, width); break;
    default: ToWords<4, kDepth>(row, out, width); break;
    }
}

}  // namespace

void PngRowToWordsPortable(const std::uint8_t* row, std::uint32_t* out, int width, int channels, int depth) {
    if (depth == 16) ToWordsAt<16>(row, out, width, channels);
    else ToWordsAt<8>(row, out, width, channels);
}
