// PngRowToWords in SIMD through Highway: this file is compiled once for
// each instruction set Highway targets (SSSE3, SSE4, AVX2, AVX-512 on
// x86-64; NEON on ARM), and the widest the processor runs is chosen when
// first called. A block of pixels at a time: the samples split into one
// vector a channel (byte shuffles, also for 3-byte pixels), 16-bit ones
// rounded, and written as R, G, B, 255 words; alpha is laid over white
// only in a block that is not wholly opaque, in 16-bit lanes with the
// portable code's rounding, bit for bit. The row's last, partial block
// goes through a copy, so nothing past the row is read or written.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/png/png_row_colours_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <bit>
#include <cstddef>
#include <cstring>

#include "formats/png/png_row_colours.h"

HWY_BEFORE_NAMESPACE();
namespace png_colours {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Highway's plain C++ targets run the portable code: the compiler makes it
// faster than their emulated vectors.
#if HWY_TARGET == HWY_EMU128 || HWY_TARGET == HWY_SCALAR

void RowToWords(const std::uint8_t* row, std::uint32_t* out, int width, int channels, int depth) {
    PngRowToWordsPortable(row, out, width, channels, depth);
}

#else

using D16 = hn::ScalableTag<std::uint16_t>;

// (v a + 255 (255 - a) + 127) / 255 in each 16-bit lane, v and a at most
// 255 (OverWhite's formula): the sum fits 16 bits, and (x * 0x8081) >> 23
// is x / 255 for every 16-bit x.
template <class D>
hn::Vec<D> OverWhite(D d, hn::Vec<D> v, hn::Vec<D> a) {
    const auto k255 = hn::Set(d, 255);
    const auto x = hn::Add(hn::Add(hn::Mul(v, a), hn::Mul(k255, hn::Sub(k255, a))), hn::Set(d, 127));
    return hn::ShiftRight<7>(hn::MulHigh(x, hn::Set(d, 0x8081)));
}

// OverWhite of each byte, through two vectors of 16-bit lanes.
template <class D8>
hn::Vec<D8> OverWhiteBytes(D8 d8, hn::Vec<D8> v, hn::Vec<D8> a) {
    const hn::Half<D8> dh;
    const hn::Repartition<std::uint16_t, D8> d16;
    const hn::Repartition<std::int16_t, D8> di16;
    const auto low = OverWhite(d16, hn::PromoteTo(d16, hn::LowerHalf(dh, v)), hn::PromoteTo(d16, hn::LowerHalf(dh, a)));
    const auto high = OverWhite(d16, hn::PromoteTo(d16, hn::UpperHalf(dh, v)), hn::PromoteTo(d16, hn::UpperHalf(dh, a)));
    return hn::Combine(d8, hn::DemoteTo(dh, hn::BitCast(di16, high)), hn::DemoteTo(dh, hn::BitCast(di16, low)));
}

// A big-endian 16-bit sample, loaded as it lies, rounded to 8 bits as
// RoundTo8 rounds: (v + 128 - (v >> 8)) >> 8, which fits 16 bits.
hn::Vec<D16> RoundedTo8(hn::Vec<D16> loaded) {
    const D16 d;
    const auto v = hn::Or(hn::ShiftLeft<8>(loaded), hn::ShiftRight<8>(loaded));
    return hn::ShiftRight<8>(hn::Sub(hn::Add(v, hn::Set(d, 128)), hn::ShiftRight<8>(v)));
}

// How many pixels a block holds at each depth: a vector of 8-bit samples
// of one channel, or one of 16-bit samples.
template <int kDepth>
std::size_t BlockPixels() {
    if constexpr (kDepth == 8) return hn::Lanes(hn::ScalableTag<std::uint8_t>());
    else return hn::Lanes(D16());
}

// One block of 8-bit pixels to words.
template <int kChannels>
void Block8(const std::uint8_t* p, std::uint32_t* out) {
    const hn::ScalableTag<std::uint8_t> d;
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    const auto opaque = hn::Set(d, 255);
    if constexpr (kChannels == 1) {
        const auto grey = hn::LoadU(d, p);
        hn::StoreInterleaved4(grey, grey, grey, opaque, d, bytes);
    } else if constexpr (kChannels == 2) {
        hn::Vec<decltype(d)> grey, alpha;
        hn::LoadInterleaved2(d, p, grey, alpha);
        if (!hn::AllTrue(d, hn::Eq(alpha, opaque))) grey = OverWhiteBytes(d, grey, alpha);
        hn::StoreInterleaved4(grey, grey, grey, opaque, d, bytes);
    } else if constexpr (kChannels == 3) {
        hn::Vec<decltype(d)> r, g, b;
        hn::LoadInterleaved3(d, p, r, g, b);
        hn::StoreInterleaved4(r, g, b, opaque, d, bytes);
    } else {
        // An opaque RGBA pixel's bytes are its word's: a copy.
        const std::size_t n = hn::Lanes(d);
        const auto v0 = hn::LoadU(d, p), v1 = hn::LoadU(d, p + n), v2 = hn::LoadU(d, p + 2 * n), v3 = hn::LoadU(d, p + 3 * n);
        const hn::Repartition<std::uint32_t, decltype(d)> d32;
        const auto alphas = hn::Or(hn::BitCast(d32, hn::And(hn::And(v0, v1), hn::And(v2, v3))), hn::Set(d32, 0x00FFFFFFu));
        if (hn::AllTrue(d32, hn::Eq(alphas, hn::Set(d32, 0xFFFFFFFFu)))) {
            hn::StoreU(v0, d, bytes);
            hn::StoreU(v1, d, bytes + n);
            hn::StoreU(v2, d, bytes + 2 * n);
            hn::StoreU(v3, d, bytes + 3 * n);
            return;
        }
        hn::Vec<decltype(d)> r, g, b, a;
        hn::LoadInterleaved4(d, p, r, g, b, a);
        hn::StoreInterleaved4(OverWhiteBytes(d, r, a), OverWhiteBytes(d, g, a), OverWhiteBytes(d, b, a), opaque, d, bytes);
    }
}

// One block of 16-bit pixels to words.
template <int kChannels>
void Block16(const std::uint8_t* p, std::uint32_t* out) {
    const D16 d;
    const hn::Rebind<std::uint8_t, D16> d8;
    const hn::Rebind<std::int16_t, D16> di;
    const auto* samples = reinterpret_cast<const std::uint16_t*>(p);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    const auto narrow = [&](hn::Vec<D16> v) { return hn::DemoteTo(d8, hn::BitCast(di, v)); };
    const auto opaque8 = hn::Set(d8, 255);
    const auto k255 = hn::Set(d, 255);
    if constexpr (kChannels == 1) {
        const auto grey = narrow(RoundedTo8(hn::LoadU(d, samples)));
        hn::StoreInterleaved4(grey, grey, grey, opaque8, d8, bytes);
    } else if constexpr (kChannels == 2) {
        hn::Vec<D16> grey, alpha;
        hn::LoadInterleaved2(d, samples, grey, alpha);
        grey = RoundedTo8(grey), alpha = RoundedTo8(alpha);
        if (!hn::AllTrue(d, hn::Eq(alpha, k255))) grey = OverWhite(d, grey, alpha);
        const auto g8 = narrow(grey);
        hn::StoreInterleaved4(g8, g8, g8, opaque8, d8, bytes);
    } else if constexpr (kChannels == 3) {
        hn::Vec<D16> r, g, b;
        hn::LoadInterleaved3(d, samples, r, g, b);
        hn::StoreInterleaved4(narrow(RoundedTo8(r)), narrow(RoundedTo8(g)), narrow(RoundedTo8(b)), opaque8, d8, bytes);
    } else {
        hn::Vec<D16> r, g, b, a;
        hn::LoadInterleaved4(d, samples, r, g, b, a);
        r = RoundedTo8(r), g = RoundedTo8(g), b = RoundedTo8(b), a = RoundedTo8(a);
        if (!hn::AllTrue(d, hn::Eq(a, k255))) r = OverWhite(d, r, a), g = OverWhite(d, g, a), b = OverWhite(d, b, a);
        hn::StoreInterleaved4(narrow(r), narrow(g), narrow(b), opaque8, d8, bytes);
    }
}

template <int kChannels, int kDepth>
void Block(const std::uint8_t* p, std::uint32_t* out) {
    if constexpr (kDepth == 8) Block8<kChannels>(p, out);
    else Block16<kChannels>(p, out);
}

template <int kChannels, int kDepth>
void ToWords(const std::uint8_t* row, std::uint32_t* out, int width) {
    constexpr std::size_t kBytes = kChannels * kDepth / 8;
    const std::size_t n = BlockPixels<kDepth>(), pixels = static_cast<std::size_t>(width);
    std::size_t x = 0;
    for (; x + n <= pixels; x += n) Block<kChannels, kDepth>(row + x * kBytes, out + x);
    if (x == pixels) return;
    // The last pixels, fewer than a block, through a whole block's copy.
    // A block holds at most HWY_MAX_BYTES pixels of at most 4 bytes (8-bit),
    // or HWY_MAX_BYTES / 2 of at most 8 (16-bit).
    alignas(64) std::uint8_t in[4 * HWY_MAX_BYTES];
    alignas(64) std::uint32_t words[HWY_MAX_BYTES];
    std::memset(in, 0xFF, sizeof in);
    std::memcpy(in, row + x * kBytes, (pixels - x) * kBytes);
    Block<kChannels, kDepth>(in, words);
    std::memcpy(out + x, words, (pixels - x) * sizeof *words);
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

void RowToWords(const std::uint8_t* row, std::uint32_t* out, int width, int channels, int depth) {
    if (depth == 16) ToWordsAt<16>(row, out, width, channels);
    else ToWordsAt<8>(row, out, width, channels);
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace png_colours
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace png_colours {
HWY_EXPORT(RowToWords);
}  // namespace png_colours

void PngRowToWords(const std::uint8_t* row, std::uint32_t* out, int width, int channels, int depth) {
    // The blocks write words as bytes, R first: little-endian words.
    if constexpr (std::endian::native != std::endian::little) PngRowToWordsPortable(row, out, width, channels, depth);
    else HWY_DYNAMIC_DISPATCH(png_colours::RowToWords)(row, out, width, channels, depth);
}
#endif
