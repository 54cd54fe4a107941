// Compiled once for every SIMD target Highway knows on this processor's
// family (foreach_target.h includes this file again for each); the widest
// the processor runs is chosen at the first call. Bits: a vector of
// pixels' bits is set in every lane and each lane tests its own. Samples:
// a vector of them checked against the largest value at once, then scaled
// in 32-bit lanes, a vector of words at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/netpbm_rows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "formats/netpbm_rows.h"

#ifndef NETPBM_ROWS_STEPS_DEFINED  // once, however many targets include this file
#define NETPBM_ROWS_STEPS_DEFINED
namespace netpbm_rows_steps {

constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

inline std::uint32_t Bit(const std::uint8_t* bits, std::size_t x) { return bits[x / 8] >> (7 - x % 8) & 1; }

inline std::uint32_t Scaled(std::uint32_t v, std::uint32_t largest) { return (v * 255 + largest / 2) / largest; }

// Pixels from first to count, a pixel at a time; as ScaledSamplesToWords.
inline std::size_t ScaledSamplesFrom(const std::uint8_t* samples, std::uint32_t* out, std::size_t first, std::size_t count,
                                     int channels, std::uint32_t largest) {
    const std::size_t sampleBytes = largest > 255 ? 2 : 1;
    const auto n = static_cast<std::size_t>(channels);
    for (std::size_t x = first; x < count; ++x) {
        std::uint32_t rgb[3] = {0, 0, 0};
        for (std::size_t c = 0; c < n; ++c) {
            const std::uint8_t* p = samples + (x * n + c) * sampleBytes;
            const std::uint32_t v = sampleBytes == 2 ? static_cast<std::uint32_t>(p[0] << 8 | p[1]) : p[0];
            if (v > largest) return x * n + c;
            rgb[c] = Scaled(v, largest);
        }
        if (n == 1) rgb[1] = rgb[2] = rgb[0];
        out[x] = 0xFF000000u | rgb[2] << 16 | rgb[1] << 8 | rgb[0];
    }
    return count * n;
}

}  // namespace netpbm_rows_steps
#endif

HWY_BEFORE_NAMESPACE();
namespace netpbm_rows_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using namespace netpbm_rows_steps;

// Highway's plain C++ targets run the portable loops: the compiler makes
// them faster than emulated vectors.
#if HWY_TARGET == HWY_EMU128 || HWY_TARGET == HWY_SCALAR

void PbmBitsToWords(const std::uint8_t* bits, std::uint32_t* out, std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) out[x] = Bit(bits, x) ? kBlack : kWhite;
}

std::size_t ScaledSamplesToWords(const std::uint8_t* samples, std::uint32_t* out, std::size_t count, int channels,
                                 std::uint32_t largest) {
    return ScaledSamplesFrom(samples, out, 0, count, channels, largest);
}

#else

// At most 16 pixels a vector, so that a vector's bits fit one 32-bit lane.
using D32 = hn::CappedTag<std::uint32_t, 16>;

void PbmBitsToWords(const std::uint8_t* HWY_RESTRICT bits, std::uint32_t* HWY_RESTRICT out, std::size_t count) {
    const D32 d;
    const std::size_t lanes = hn::Lanes(d);  // 4, 8 or 16: a vector starts at a byte or half a byte
    // Lane j tests bit lanes - 1 - j of the vector's bits, the first pixel the highest.
    const auto laneBits = hn::Shl(hn::Set(d, 1), hn::Sub(hn::Set(d, static_cast<std::uint32_t>(lanes - 1)), hn::Iota(d, 0)));
    const auto black = hn::Set(d, kBlack), white = hn::Set(d, kWhite);
    std::size_t x = 0;
    for (; x + lanes <= count; x += lanes) {
        std::uint32_t word = 0;
        if (lanes >= 8) {
            for (std::size_t k = 0; k < lanes / 8; ++k) word = word << 8 | bits[x / 8 + k];
        } else {
            word = static_cast<std::uint32_t>(bits[x / 8] >> (8 - lanes - x % 8)) & ((1u << lanes) - 1);
        }
        hn::StoreU(hn::IfThenElse(hn::TestBit(hn::Set(d, word), laneBits), black, white), d, out + x);
    }
    for (; x < count; ++x) out[x] = Bit(bits, x) ? kBlack : kWhite;
}

// (v * 255 + largest / 2) / largest in each lane, v at most largest: the
// numerator is below 2^24, so exact as a float, and its product with
// 1 / largest at most one off the quotient; the remainder sets it right.
class TScale {
public:
    explicit TScale(std::uint32_t largest)
        : half_(hn::Set(di_, static_cast<std::int32_t>(largest / 2))),
          largest_(hn::Set(di_, static_cast<std::int32_t>(largest))),
          below_(hn::Set(di_, static_cast<std::int32_t>(largest) - 1)),
          inverse_(hn::Set(df_, 1.0f / static_cast<float>(largest))) {}

    hn::Vec<D32> operator()(hn::Vec<D32> v) const {
        const auto n = hn::Add(hn::BitCast(di_, hn::Sub(hn::ShiftLeft<8>(v), v)), half_);
        auto q = hn::ConvertTo(di_, hn::Mul(hn::ConvertTo(df_, n), inverse_));
        const auto r = hn::Sub(n, hn::Mul(q, largest_));
        q = hn::Add(q, hn::VecFromMask(di_, hn::Lt(r, hn::Zero(di_))));  // a mask's lanes are -1
        q = hn::Sub(q, hn::VecFromMask(di_, hn::Gt(r, below_)));
        return hn::BitCast(D32(), q);
    }

private:
    hn::Rebind<std::int32_t, D32> di_;
    hn::Rebind<float, D32> df_;
    hn::Vec<decltype(di_)> half_, largest_, below_;
    hn::Vec<decltype(df_)> inverse_;
};

hn::Vec<D32> Words(hn::Vec<D32> r, hn::Vec<D32> g, hn::Vec<D32> b) {
    return hn::Or(hn::Or(hn::ShiftLeft<16>(b), hn::ShiftLeft<8>(g)), hn::Or(r, hn::Set(D32(), 0xFF000000u)));
}

// 8-bit samples: a vector of bytes a channel, four vectors of words.
template <int kChannels>
std::size_t BytesToWords(const std::uint8_t* HWY_RESTRICT samples, std::uint32_t* HWY_RESTRICT out, std::size_t count,
                         std::uint32_t largest) {
    const D32 d;
    const hn::Repartition<std::uint8_t, D32> d8;
    const hn::Half<decltype(d8)> dh;
    const hn::Half<decltype(dh)> dq;
    const std::size_t lanes = hn::Lanes(d8), words = hn::Lanes(d);
    const auto limit = hn::Set(d8, static_cast<std::uint8_t>(largest));
    const TScale scale(largest);
    const auto quarter = [&](hn::Vec<decltype(d8)> v, int k) {
        const auto half = k < 2 ? hn::LowerHalf(dh, v) : hn::UpperHalf(dh, v);
        return scale(hn::PromoteTo(d, k % 2 == 0 ? hn::LowerHalf(dq, half) : hn::UpperHalf(dq, half)));
    };
    std::size_t x = 0;
    for (; x + lanes <= count; x += lanes) {
        if constexpr (kChannels == 1) {
            const auto grey = hn::LoadU(d8, samples + x);
            if (!hn::AllFalse(d8, hn::Gt(grey, limit))) break;
            for (int k = 0; k < 4; ++k) {
                const auto v = quarter(grey, k);
                hn::StoreU(Words(v, v, v), d, out + x + static_cast<std::size_t>(k) * words);
            }
        } else {
            hn::Vec<decltype(d8)> r, g, b;
            hn::LoadInterleaved3(d8, samples + 3 * x, r, g, b);
            if (!hn::AllFalse(d8, hn::Or(hn::Gt(r, limit), hn::Or(hn::Gt(g, limit), hn::Gt(b, limit))))) break;
            for (int k = 0; k < 4; ++k)
                hn::StoreU(Words(quarter(r, k), quarter(g, k), quarter(b, k)), d, out + x + static_cast<std::size_t>(k) * words);
        }
    }
    // The last few pixels, and from a vector with a sample above largest on.
    return ScaledSamplesFrom(samples, out, x, count, kChannels, largest);
}

// 16-bit samples, high byte first: a vector of them a channel, two vectors of words.
template <int kChannels>
std::size_t PairsToWords(const std::uint8_t* HWY_RESTRICT samples, std::uint32_t* HWY_RESTRICT out, std::size_t count,
                         std::uint32_t largest) {
    const D32 d;
    const hn::Repartition<std::uint16_t, D32> d16;
    const hn::Half<decltype(d16)> dh;
    const std::size_t lanes = hn::Lanes(d16), words = hn::Lanes(d);
    const auto limit = hn::Set(d16, static_cast<std::uint16_t>(largest));
    const TScale scale(largest);
    const auto swapped = [](hn::Vec<decltype(d16)> v) { return hn::Or(hn::ShiftLeft<8>(v), hn::ShiftRight<8>(v)); };
    const auto low = [&](hn::Vec<decltype(d16)> v) { return scale(hn::PromoteTo(d, hn::LowerHalf(dh, v))); };
    const auto high = [&](hn::Vec<decltype(d16)> v) { return scale(hn::PromoteTo(d, hn::UpperHalf(dh, v))); };
    const auto* pairs = reinterpret_cast<const std::uint16_t*>(samples);
    std::size_t x = 0;
    for (; x + lanes <= count; x += lanes) {
        if constexpr (kChannels == 1) {
            const auto grey = swapped(hn::LoadU(d16, pairs + x));
            if (!hn::AllFalse(d16, hn::Gt(grey, limit))) break;
            const auto v0 = low(grey), v1 = high(grey);
            hn::StoreU(Words(v0, v0, v0), d, out + x);
            hn::StoreU(Words(v1, v1, v1), d, out + x + words);
        } else {
            hn::Vec<decltype(d16)> r, g, b;
            hn::LoadInterleaved3(d16, pairs + 3 * x, r, g, b);
            r = swapped(r), g = swapped(g), b = swapped(b);
            if (!hn::AllFalse(d16, hn::Or(hn::Gt(r, limit), hn::Or(hn::Gt(g, limit), hn::Gt(b, limit))))) break;
            hn::StoreU(Words(low(r), low(g), low(b)), d, out + x);
            hn::StoreU(Words(high(r), high(g), high(b)), d, out + x + words);
        }
    }
    return ScaledSamplesFrom(samples, out, x, count, kChannels, largest);
}

std::size_t ScaledSamplesToWords(const std::uint8_t* samples, std::uint32_t* out, std::size_t count, int channels,
                                 std::uint32_t largest) {
    if (largest > 255) return channels == 1 ? PairsToWords<1>(samples, out, count, largest) : PairsToWords<3>(samples, out, count, largest);
    return channels == 1 ? BytesToWords<1>(samples, out, count, largest) : BytesToWords<3>(samples, out, count, largest);
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace netpbm_rows_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace netpbm_rows_simd {
HWY_EXPORT(PbmBitsToWords);
HWY_EXPORT(ScaledSamplesToWords);
}  // namespace netpbm_rows_simd

void PbmBitsToWords(const std::uint8_t* bits, std::uint32_t* out, std::size_t count) {
    HWY_DYNAMIC_DISPATCH(netpbm_rows_simd::PbmBitsToWords)(bits, out, count);
}

std::size_t ScaledSamplesToWords(const std::uint8_t* samples, std::uint32_t* out, std::size_t count, int channels,
                                 std::uint32_t largest) {
    return HWY_DYNAMIC_DISPATCH(netpbm_rows_simd::ScaledSamplesToWords)(samples, out, count, channels, largest);
}

namespace netpbm_rows_portable {
using namespace netpbm_rows_steps;

void PbmBitsToWords(const std::uint8_t* bits, std::uint32_t* out, std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) out[x] = Bit(bits, x) ? kBlack : kWhite;
}

std::size_t ScaledSamplesToWords(const std::uint8_t* samples, std::uint32_t* out, std::size_t count, int channels,
                                 std::uint32_t largest) {
    return ScaledSamplesFrom(samples, out, 0, count, channels, largest);
}

}  // namespace netpbm_rows_portable
#endif  // HWY_ONCE
