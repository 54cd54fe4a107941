// UnfilterPngRow in SIMD through Highway, compiled once for each
// instruction set Highway targets and chosen when first called (see
// png_row_colours_simd.cpp). Up adds whole vectors of the row above. Sub
// adds, in a vector of 16 bytes, each pixel to those after it (shifts by
// one, two and four pixels) and the last pixel of the vector before to all
// (one byte shuffle), whole pixels at a time: 15 bytes of 3-byte pixels,
// 12 of 6-byte ones. Average and Paeth wait, pixel by pixel, for the pixel
// to the left, as every fast reader's do: a pixel's bytes side by side in
// one vector, the left pixel kept in a register, and as few steps as can be
// between one pixel's answer and the next's. What is left of a row, less
// than a vector, goes through the portable code.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/png/png_filters_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstring>

#include "formats/png/png_filters.h"

HWY_BEFORE_NAMESPACE();
namespace png_filters {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

enum TFilter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Highway's plain C++ targets run the portable code: the compiler makes it
// faster than their emulated vectors.
#if HWY_TARGET == HWY_EMU128 || HWY_TARGET == HWY_SCALAR

void Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bytesPerPixel,
              std::size_t from) {
    UnfilterPngRowPortable(filter, row, prior, length, bytesPerPixel, from);
}

#else

void UnfilterUp(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t from) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t n = hn::Lanes(d);
    std::size_t at = from;
    for (; at + n <= length; at += n) hn::StoreU(hn::Add(hn::LoadU(d, row + at), hn::LoadU(d, prior + at)), d, row + at);
    for (; at < length; ++at) row[at] = static_cast<std::uint8_t>(row[at] + prior[at]);
}

template <int kBpp>
void UnfilterSub(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t from) {
    const hn::Full128<std::uint8_t> d;
    constexpr std::size_t kStep = 16 / kBpp * kBpp;  // the whole pixels in 16 bytes
    // Each pixel's bytes take the last pixel of the vector before, byte by
    // byte; bytes past the whole pixels take nothing and stay as they were.
    alignas(16) std::uint8_t spread[16], left[16] = {};
    for (std::size_t i = 0; i < 16; ++i) spread[i] = i < kStep ? static_cast<std::uint8_t>(kStep - kBpp + i % kBpp) : 0x80;
    if (from > 0) std::memcpy(left + kStep - kBpp, row + from - kBpp, kBpp);
    const auto carry = hn::Load(d, spread);
    auto before = hn::Load(d, left);
    std::size_t at = from;
    if (length >= at + kStep + 16) {
        auto raw = hn::LoadU(d, row + at);
        for (; at + kStep + 16 <= length; at += kStep) {
            // The next bytes are loaded before this store reaches them:
            // a load that a store only partly covers waits for it.
            const auto next = hn::LoadU(d, row + at + kStep);
            auto v = hn::Add(raw, hn::ShiftLeftBytes<kBpp>(d, raw));
            if constexpr (2 * kBpp < kStep) v = hn::Add(v, hn::ShiftLeftBytes<2 * kBpp>(d, v));
            if constexpr (4 * kBpp < kStep) v = hn::Add(v, hn::ShiftLeftBytes<4 * kBpp>(d, v));
            if constexpr (kStep < 16) v = hn::IfThenElse(hn::FirstN(d, kStep), v, raw);
            v = hn::Add(v, hn::TableLookupBytesOr0(before, carry));
            hn::StoreU(v, d, row + at);
            before = v;
            raw = next;
        }
    }
    UnfilterPngRowPortable(kSub, row, prior, length, kBpp, at);
}

// The bytes a pixel of kBpp bytes is loaded and stored as: 4 or 8, the
// spare ones in the next pixel (loaded before the store reaches them, and
// written whole after) or in the row's slack.
template <int kBpp>
using DPixel = hn::CappedTag<std::uint8_t, (kBpp <= 4 ? 4 : 8)>;

// Average: the floor of (left + above) / 2. Kept as its complement, the
// left pixel takes two steps a pixel: 255 - floor((a + b) / 2) is the
// rounding-up average of 255 - a and 255 - b, so that the complement of
// raw + floor((a + b) / 2) is that average minus raw.
template <int kBpp>
void UnfilterAverage(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t from) {
    const DPixel<kBpp> d;
    auto notLeft = from > 0 ? hn::Not(hn::LoadU(d, row + from - kBpp)) : hn::Set(d, 0xFF);
    auto raw = hn::LoadU(d, row + from);
    for (std::size_t at = from; at + kBpp <= length; at += kBpp) {
        const auto next = hn::LoadU(d, row + at + kBpp);
        notLeft = hn::Sub(hn::AverageRound(notLeft, hn::Not(hn::LoadU(d, prior + at))), raw);
        hn::StoreU(hn::Not(notLeft), d, row + at);
        raw = next;
    }
}

// Paeth: of left a, above b and above-left c, the nearest to a + b - c,
// ties going to a, then b; in 16-bit lanes, where the left pixel stays.
template <int kBpp>
void UnfilterPaeth(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t from) {
    const DPixel<kBpp> d8;
    const hn::Rebind<std::int16_t, decltype(d8)> d;
    const auto low = hn::Set(d, 0xFF);
    auto a = hn::Zero(d), c = hn::Zero(d);
    if (from > 0) a = hn::PromoteTo(d, hn::LoadU(d8, row + from - kBpp)), c = hn::PromoteTo(d, hn::LoadU(d8, prior + from - kBpp));
    auto raw = hn::LoadU(d8, row + from);
    for (std::size_t at = from; at + kBpp <= length; at += kBpp) {
        const auto next = hn::LoadU(d8, row + at + kBpp);
        const auto b = hn::PromoteTo(d, hn::LoadU(d8, prior + at));
        const auto toA = hn::Sub(b, c), toB = hn::Sub(a, c);  // p - a, p - b
        const auto pa = hn::Abs(toA), pb = hn::Abs(toB), pc = hn::Abs(hn::Add(toA, toB));
        const auto bOrC = hn::IfThenElse(hn::Lt(pc, pb), c, b);
        const auto predictor = hn::IfThenElse(hn::Lt(hn::Min(pb, pc), pa), bOrC, a);
        a = hn::And(hn::Add(hn::PromoteTo(d, raw), predictor), low);
        hn::StoreU(hn::DemoteTo(d8, a), d8, row + at);
        c = b;
        raw = next;
    }
}

template <int kBpp>
void UnfilterFromLeft(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t from) {
    switch (filter) {
    case kSub: UnfilterSub<kBpp>(row, prior, length, from); break;
    case kAverage: UnfilterAverage<kBpp>(row, prior, length, from); break;
    default: UnfilterPaeth<kBpp>(row, prior, length, from); break;
    }
}

// The filter is 1 to 4; Sub, Average and Paeth have 3, 4, 6 or 8 bytes a
// pixel.
void Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bytesPerPixel,
              std::size_t from) {
    if (filter == kUp) return UnfilterUp(row, prior, length, from);
    switch (bytesPerPixel) {
    case 3: UnfilterFromLeft<3>(filter, row, prior, length, from); break;
    case 4: UnfilterFromLeft<4>(filter, row, prior, length, from); break;
    case 6: UnfilterFromLeft<6>(filter, row, prior, length, from); break;
    default: UnfilterFromLeft<8>(filter, row, prior, length, from); break;
    }
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace png_filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace png_filters {
HWY_EXPORT(Unfilter);
}  // namespace png_filters

bool UnfilterPngRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bytesPerPixel,
                    std::size_t from) {
    const bool wide = bytesPerPixel == 3 || bytesPerPixel == 4 || bytesPerPixel == 6 || bytesPerPixel == 8;
    // One and two bytes a pixel: byte by byte but for Up.
    if (filter == 2 || (wide && filter >= 1 && filter <= 4)) {
        if (!wide && bytesPerPixel != 1 && bytesPerPixel != 2) return false;
        HWY_DYNAMIC_DISPATCH(png_filters::Unfilter)(filter, row, prior, length, bytesPerPixel, from);
        return true;
    }
    return UnfilterPngRowPortable(filter, row, prior, length, bytesPerPixel, from);
}
#endif
