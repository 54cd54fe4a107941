// The five filters of PNG, undone without Highway: for processors without
// SIMD, and the answer png_filters_simd.cpp is held to. Each pixel waits
// for the one to its left, but a pixel's own bytes do not wait for each
// other: they go side by side in one vector of eight bytes (the compiler's
// vector extension, SIMD where the processor has it), moved as one word of
// 4 or 8 bytes: a copy of exactly 3 or 6 bytes would pass through memory in
// pieces and stall the load that follows. The word's spare bytes run past
// the pixel, into the next one (loaded before it is overwritten, and then
// written whole) and at the row's end into its slack.
#include "formats/png/png_filters.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

enum TFilter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

using TBytes8 = std::uint8_t __attribute__((vector_size(8)));
using TPairs4 = std::uint16_t __attribute__((vector_size(8)));
using TWords8 = std::int16_t __attribute__((vector_size(16)));

// The bytes moved for a pixel of kBpp bytes: a whole word, at most twice
// the pixel, so that a store never reaches the pixel after next.
template <int kBpp>
constexpr int kWordBytes = kBpp <= 4 ? 4 : 8;

template <int kBpp>
TBytes8 Load(const std::uint8_t* p) {
    TBytes8 v{};
    std::memcpy(&v, p, kWordBytes<kBpp>);
    return v;
}

template <int kBpp>
void Store(std::uint8_t* p, TBytes8 v) {
    std::memcpy(p, &v, kWordBytes<kBpp>);
}

// The floor of (a + b) / 2 of each byte, without leaving eight bits. The
// halving shifts pairs of bytes and clears what crossed into each byte's
// top bit: few processors shift single bytes.
TBytes8 FloorAverage(TBytes8 a, TBytes8 b) {
    const auto halfDifference = std::bit_cast<TBytes8>(std::bit_cast<TPairs4>(a ^ b) >> 1) & 0x7F;
    return (a & b) + halfDifference;
}

// Paeth's predictor of each byte from left a, above b and above-left c:
// the one of the three nearest to a + b - c, ties going to a, then b.
TBytes8 PaethPredictor(TBytes8 a8, TBytes8 b8, TBytes8 c8) {
    const TWords8 a = __builtin_convertvector(a8, TWords8), b = __builtin_convertvector(b8, TWords8),
                  c = __builtin_convertvector(c8, TWords8);
    const TWords8 toA = b - c, toB = a - c, toC = a + b - c - c;  // p - a, p - b, p - c
    const TWords8 pa = toA < 0 ? -toA : toA, pb = toB < 0 ? -toB : toB, pc = toC < 0 ? -toC : toC;
    const TWords8 predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
    return __builtin_convertvector(predictor, TBytes8);
}

// Paeth's predictor of one byte, as PaethPredictor's of each.
int PaethOf(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - c - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Sub, Average or Paeth with one or two bytes a pixel: byte by byte, a
// word a pixel would overrun the pixel after next.
template <int kBpp, TFilter kFilter>
void UnfilterBytes(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t from) {
    for (std::size_t i = from; i < length; ++i) {
        const int a = i >= kBpp ? row[i - kBpp] : 0, b = prior[i], c = i >= kBpp ? prior[i - kBpp] : 0;
        int predictor;
        if constexpr (kFilter == kSub) predictor = a;
        else if constexpr (kFilter == kAverage) predictor = (a + b) >> 1;
        else predictor = PaethOf(a, b, c);
        row[i] = static_cast<std::uint8_t>(row[i] + predictor);
    }
}

// Sub, Average or Paeth: each pixel from the one to its left.
template <int kBpp, TFilter kFilter>
void UnfilterFromLeft(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t from) {
    if constexpr (kBpp <= 2) {
        UnfilterBytes<kBpp, kFilter>(row, prior, length, from);
        return;
    }
    TBytes8 left{}, aboveLeft{};  // zeros left of the first pixel
    if (from > 0) {
        // The word's spare bytes reach into this pixel: each byte goes its
        // own way, and theirs end up overwritten as always.
        left = Load<kBpp>(row + from - kBpp);
        aboveLeft = Load<kBpp>(prior + from - kBpp);
    }
    TBytes8 raw = Load<kBpp>(row + from);
    for (std::size_t at = from; at + kBpp <= length; at += kBpp) {
        const TBytes8 nextRaw = Load<kBpp>(row + at + kBpp);  // before this pixel's store reaches it
        const TBytes8 above = Load<kBpp>(prior + at);
        if constexpr (kFilter == kSub) left = raw + left;
        else if constexpr (kFilter == kAverage) left = raw + FloorAverage(left, above);
        else left = raw + PaethPredictor(left, above, aboveLeft);
        aboveLeft = above;
        Store<kBpp>(row + at, left);
        raw = nextRaw;
    }
}

template <int kBpp>
void Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t from) {
    switch (filter) {
    case kSub: UnfilterFromLeft<kBpp, kSub>(row, prior, length, from); break;
    case kUp:
        for (std::size_t i = from; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
        break;
    case kAverage: UnfilterFromLeft<kBpp, kAverage>(row, prior, length, from); break;
    case kPaeth: UnfilterFromLeft<kBpp, kPaeth>(row, prior, length, from); break;
    default: break;
    }
}

}  // namespace

bool UnfilterPngRowPortable(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bytesPerPixel,
                            std::size_t from) {
    if (filter > kPaeth) return false;
    if (filter == kNone) return true;
    switch (bytesPerPixel) {
    case 1: Unfilter<1>(filter, row, prior, length, from); break;
    case 2: Unfilter<2>(filter, row, prior, length, from); break;
    case 3: Unfilter<3>(filter, row, prior, length, from); break;
    case 4: Unfilter<4>(filter, row, prior, length, from); break;
    case 6: Unfilter<6>(filter, row, prior, length, from); break;
    case 8: Unfilter<8>(filter, row, prior, length, from); break;
    default: return false;
    }
    return true;
}
