// The TIFF row kernels, compiled once for each instruction set Highway
// targets (this file includes itself through foreach_target.h), the widest
// the processor runs chosen at the first call. What is left of a row after
// the last whole vector goes through the portable loop.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/tiff/tiff_row_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <array>
#include <bit>
#include <cstdint>

#include "formats/tiff/tiff_row_kernels.h"

#ifndef BLACKSQUARES_TIFF_ROW_KERNELS_ONCE
#define BLACKSQUARES_TIFF_ROW_KERNELS_ONCE
namespace tiff_kernels {

// Each byte's bits in the opposite order: FillOrder 2 read as 1.
constexpr std::array<std::uint8_t, 256> kReversed = [] {
    std::array<std::uint8_t, 256> reversed{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b) r |= (v >> b & 1) << (7 - b);
        reversed[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(r);
    }
    return reversed;
}();

// The bits of pixels first ... first + count - 1 (count at most 16) as the
// high bits of a word, the first pixel's highest. Reads only the bytes that
// hold them.
inline std::uint32_t BitWindow(const TBitRow& row, int first, int count) {
    const int at = row.firstBit + first;
    const std::uint8_t* p = row.bits + (at >> 3);
    const int shift = at & 7;
    const int bytes = (shift + count + 7) >> 3;
    std::uint32_t window = 0;
    for (int k = 0; k < bytes; ++k) window |= std::uint32_t{row.lsbFirst ? kReversed[p[k]] : p[k]} << (24 - 8 * k);
    return window << shift;
}

// Words in memory as bytes: red, green, blue, alpha on a little-endian
// machine, the other way round on a big-endian one.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace tiff_kernels
#endif

HWY_BEFORE_NAMESPACE();
namespace tiff_kernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Each lane tests its own bit of a window of up to 16 pixels' bits
// broadcast to every lane.
void BitsToWordsSimd(const TBitRow& row, std::uint32_t* out, int width, std::uint32_t zero, std::uint32_t one) {
    const hn::CappedTag<std::uint32_t, 16> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    alignas(64) std::uint32_t bitOfLane[16];
    for (int i = 0; i < 16; ++i) bitOfLane[i] = 0x80000000u >> i;
    const auto laneBits = hn::Load(d, bitOfLane);
    const auto zeros = hn::Set(d, zero), ones = hn::Set(d, one);
    int x = 0;
    for (; x + lanes <= width; x += lanes) {
        const auto set = hn::TestBit(hn::Set(d, BitWindow(row, x, lanes)), laneBits);
        hn::StoreU(hn::IfThenElse(set, ones, zeros), d, out + x);
    }
    const int at = row.firstBit + x;
    BitsToWordsPortable({row.bits + (at >> 3), at & 7, row.lsbFirst}, out + x, width - x, zero, one);
}

// Four byte vectors stored as words, a byte of each word from each.
template <class D, class V>
void StoreWords(D d, V red, V green, V blue, V alpha, std::uint32_t* out) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    if constexpr (kLittleEndian) hn::StoreInterleaved4(red, green, blue, alpha, d, bytes);
    else hn::StoreInterleaved4(alpha, blue, green, red, d, bytes);
}

void GreyToWordsSimd(const std::uint8_t* grey, std::uint32_t* out, int width, bool minIsWhite) {
    const hn::ScalableTag<std::uint8_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto opaque = hn::Set(d, std::uint8_t{0xFF});
    int x = 0;
    for (; x + lanes <= width; x += lanes) {
        auto v = hn::LoadU(d, grey + x);
        if (minIsWhite) v = hn::Not(v);
        StoreWords(d, v, v, v, opaque, out + x);
    }
    GreyToWordsPortable(grey + x, out + x, width - x, minIsWhite);
}

void RgbToWordsSimd(const std::uint8_t* rgb, std::uint32_t* out, int width) {
    const hn::ScalableTag<std::uint8_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto opaque = hn::Set(d, std::uint8_t{0xFF});
    int x = 0;
    for (; x + lanes <= width; x += lanes) {
        hn::Vec<decltype(d)> red, green, blue;
        hn::LoadInterleaved3(d, rgb + 3 * x, red, green, blue);
        StoreWords(d, red, green, blue, opaque, out + x);
    }
    RgbToWordsPortable(rgb + 3 * x, out + x, width - x);
}

}  // namespace HWY_NAMESPACE
}  // namespace tiff_kernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tiff_kernels {
HWY_EXPORT(BitsToWordsSimd);
HWY_EXPORT(GreyToWordsSimd);
HWY_EXPORT(RgbToWordsSimd);
}  // namespace tiff_kernels

void BitsToWords(const TBitRow& row, std::uint32_t* out, int width, std::uint32_t zero, std::uint32_t one) {
    HWY_DYNAMIC_DISPATCH(tiff_kernels::BitsToWordsSimd)(row, out, width, zero, one);
}

void BitsToWordsPortable(const TBitRow& row, std::uint32_t* out, int width, std::uint32_t zero, std::uint32_t one) {
    for (int x = 0; x < width; ++x) {
        const int at = row.firstBit + x;
        const int bit = row.lsbFirst ? at & 7 : 7 - (at & 7);
        out[x] = row.bits[at >> 3] >> bit & 1 ? one : zero;
    }
}

void GreyToWords(const std::uint8_t* grey, std::uint32_t* out, int width, bool minIsWhite) {
    HWY_DYNAMIC_DISPATCH(tiff_kernels::GreyToWordsSimd)(grey, out, width, minIsWhite);
}

void GreyToWordsPortable(const std::uint8_t* grey, std::uint32_t* out, int width, bool minIsWhite) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t v = minIsWhite ? 255u - grey[x] : grey[x];
        out[x] = 0xFF000000u | v * 0x010101u;
    }
}

void RgbToWords(const std::uint8_t* rgb, std::uint32_t* out, int width) {
    HWY_DYNAMIC_DISPATCH(tiff_kernels::RgbToWordsSimd)(rgb, out, width);
}

void RgbToWordsPortable(const std::uint8_t* rgb, std::uint32_t* out, int width) {
    for (int x = 0; x < width; ++x, rgb += 3)
        out[x] = 0xFF000000u | std::uint32_t{rgb[2]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[0];
}
#endif
