// Compiled once for every SIMD target Highway knows on this processor's
// family (foreach_target.h includes this file again for each); the widest
// the processor runs is chosen at the first call. A vector of pixels at a
// time: the words pulled apart into a vector a channel, once from the
// pixel itself and once from the pixel before it (the same bytes four
// further back), subtracted, and written three bytes a pixel.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/png/png_sub_filter.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "formats/png/png_sub_filter.h"

HWY_BEFORE_NAMESPACE();
namespace png_sub_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void SubFilterWords(const std::uint32_t* HWY_RESTRICT words, std::uint8_t* HWY_RESTRICT out, std::size_t count) {
    if (count == 0) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words);
    // The first pixel has none to its left, and the vectors start at the
    // second, so that the pixel before each is in the row.
    out[0] = bytes[0];
    out[1] = bytes[1];
    out[2] = bytes[2];
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 1;
    for (; i + lanes <= count; i += lanes) {
        hn::Vec<decltype(d)> r, g, b, x, r0, g0, b0, x0;
        hn::LoadInterleaved4(d, bytes + 4 * i, r, g, b, x);
        hn::LoadInterleaved4(d, bytes + 4 * (i - 1), r0, g0, b0, x0);
        hn::StoreInterleaved3(hn::Sub(r, r0), hn::Sub(g, g0), hn::Sub(b, b0), d, out + 3 * i);
    }
    for (; i < count; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            out[3 * i + c] = static_cast<std::uint8_t>(bytes[4 * i + c] - bytes[4 * (i - 1) + c]);
}

}  // namespace HWY_NAMESPACE
}  // namespace png_sub_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace png_sub_simd {
HWY_EXPORT(SubFilterWords);
}  // namespace png_sub_simd

void SubFilterWords(const std::uint32_t* words, std::uint8_t* out, std::size_t count) {
    HWY_DYNAMIC_DISPATCH(png_sub_simd::SubFilterWords)(words, out, count);
}

namespace png_sub_portable {

void SubFilterWords(const std::uint32_t* words, std::uint8_t* out, std::size_t count) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words);
    std::uint8_t r = 0, g = 0, b = 0;
    for (std::size_t x = 0; x < count; ++x, bytes += 4, out += 3) {
        out[0] = static_cast<std::uint8_t>(bytes[0] - r);
        out[1] = static_cast<std::uint8_t>(bytes[1] - g);
        out[2] = static_cast<std::uint8_t>(bytes[2] - b);
        r = bytes[0];
        g = bytes[1];
        b = bytes[2];
    }
}

}  // namespace png_sub_portable
#endif  // HWY_ONCE
