// Compiled once for every SIMD target Highway knows on this processor's
// family (foreach_target.h includes this file again for each); the widest
// the processor runs is chosen at the first call.
#undef HWY_TARGET_INCLUDE
// Turns rows of colour or grey bytes into opaque picture words. The loops in the first part are
// compiled again for each target, each copy in a namespace of its own; the part under HWY_ONCE is
// compiled a single time and holds the public functions, which pass their arguments on to the
// chosen copy. Plain loops with the same results close the file, and the vector loops share their
// Word step for the pixels that don't fill a vector.
#define HWY_TARGET_INCLUDE "formats/byte_rows_to_words.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "formats/byte_rows_to_words.h"

#ifndef BYTE_ROWS_WORD_DEFINED  // once, however many targets include this file
#define BYTE_ROWS_WORD_DEFINED
namespace byte_rows_words {

// Word(1, 2, 3) is 0xFF030201.
inline std::uint32_t Word(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return 0xFF000000u | b << 16 | g << 8 | r; }

}  // namespace byte_rows_words
#endif

// Between this and HWY_AFTER_NAMESPACE the compiler may use the current target's instructions, so
// code that must run on every processor stays outside.
HWY_BEFORE_NAMESPACE();
namespace byte_rows_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using byte_rows_words::Word;

// Each loop runs whole vectors of pixels and leaves the last few to the
// portable step, so that no load or store passes either row's end.

void BgrToWords(const std::uint8_t* HWY_RESTRICT bgr, std::uint32_t* HWY_RESTRICT out, std::size_t count) {
    const hn::ScalableTag<std::uint8_t> d;
    // The number of lanes depends on the target, so nothing below may assume a fixed vector size.
    const std::size_t lanes = hn::Lanes(d);
    const auto opaque = hn::Set(d, 0xFF);
    // The vectors are stored as bytes in the order R, G, B, 0xFF, which on a little-endian
    // processor is the same word that Word builds.
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    std::size_t i = 0;
    // With 16 lanes and 37 pixels this runs at i = 0 and 16 and leaves 5 pixels to the loop below.
    // A row shorter than one vector goes there whole.
    for (; i + lanes <= count; i += lanes) {
        hn::Vec<decltype(d)> b, g, r;
        hn::LoadInterleaved3(d, bgr + 3 * i, b, g, r);
        hn::StoreInterleaved4(r, g, b, opaque, d, bytes + 4 * i);
    }
    for (; i < count; ++i) out[i] = Word(bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]);
}

void BgrxToWords(const std::uint8_t* HWY_RESTRICT bgrx, std::uint32_t* HWY_RESTRICT out, std::size_t count) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto opaque = hn::Set(d, 0xFF);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        hn::Vec<decltype(d)> b, g, r, x;
        // The fourth byte has to be loaded to keep the pixels apart, but x is then dropped and
        // opaque takes its place.
        hn::LoadInterleaved4(d, bgrx + 4 * i, b, g, r, x);
        hn::StoreInterleaved4(r, g, b, opaque, d, bytes + 4 * i);
    }
    for (; i < count; ++i) out[i] = Word(bgrx[4 * i + 2], bgrx[4 * i + 1], bgrx[4 * i]);
}

void RgbToWords(const std::uint8_t* HWY_RESTRICT rgb, std::uint32_t* HWY_RESTRICT out, std::size_t count) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto opaque = hn::Set(d, 0xFF);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        hn::Vec<decltype(d)> r, g, b;
        // Differs from BgrToWords only in the order in which the channels are pulled apart; the
        // store is the same.
        hn::LoadInterleaved3(d, rgb + 3 * i, r, g, b);
        hn::StoreInterleaved4(r, g, b, opaque, d, bytes + 4 * i);
    }
    for (; i < count; ++i) out[i] = Word(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

void GreyToWords(const std::uint8_t* HWY_RESTRICT grey, std::uint32_t* HWY_RESTRICT out, std::size_t count) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto opaque = hn::Set(d, 0xFF);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        // One byte is one pixel here, so a plain load with no need of alignment is enough, and the
        // same vector serves as red, green and blue.
        const auto v = hn::LoadU(d, grey + i);
        hn::StoreInterleaved4(v, v, v, opaque, d, bytes + 4 * i);
    }
    for (; i < count; ++i) out[i] = Word(grey[i], grey[i], grey[i]);
}

}  // namespace HWY_NAMESPACE
}  // namespace byte_rows_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace byte_rows_simd {
// Each export makes the table of per-target copies that HWY_DYNAMIC_DISPATCH picks from, so a new
// vector loop needs its own line here before a public function can call it.
HWY_EXPORT(BgrToWords);
HWY_EXPORT(BgrxToWords);
HWY_EXPORT(RgbToWords);
HWY_EXPORT(GreyToWords);
}  // namespace byte_rows_simd

void BgrToWords(const std::uint8_t* bgr, std::uint32_t* out, std::size_t count) {
    // The namespace is spelled out to reach the exported table rather than this function of the
    // same name.
    HWY_DYNAMIC_DISPATCH(byte_rows_simd::BgrToWords)(bgr, out, count);
}

void BgrxToWords(const std::uint8_t* bgrx, std::uint32_t* out, std::size_t count) {
    HWY_DYNAMIC_DISPATCH(byte_rows_simd::BgrxToWords)(bgrx, out, count);
}

void RgbToWords(const std::uint8_t* rgb, std::uint32_t* out, std::size_t count) {
    HWY_DYNAMIC_DISPATCH(byte_rows_simd::RgbToWords)(rgb, out, count);
}

void GreyToWords(const std::uint8_t* grey, std::uint32_t* out, std::size_t count) {
    HWY_DYNAMIC_DISPATCH(byte_rows_simd::GreyToWords)(grey, out, count);
}

namespace byte_rows_portable {
using byte_rows_words::Word;

// These loops take one pixel at a time and use no vectors, so their result doesn't depend on the
// target. A change to a channel's place must be made both here and in the vector loops.
void BgrToWords(const std::uint8_t* bgr, std::uint32_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, bgr += 3) out[i] = Word(bgr[2], bgr[1], bgr[0]);
}

void BgrxToWords(const std::uint8_t* bgrx, std::uint32_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, bgrx += 4) out[i] = Word(bgrx[2], bgrx[1], bgrx[0]);
}

void RgbToWords(const std::uint8_t* rgb, std::uint32_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, rgb += 3) out[i] = Word(rgb[0], rgb[1], rgb[2]);
}

void GreyToWords(const std::uint8_t* grey, std::uint32_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = Word(grey[i], grey[i], grey[i]);
}

}  // namespace byte_rows_portable
#endif  // HWY_ONCE
