// Compiled once for every SIMD target Highway knows on this processor's
// family (foreach_target.h includes this file again for each); the widest
// the processor runs is chosen at the first call.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/picture/black_below.cpp"
#include <algorithm>

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "core/picture/black_below.h"
#include "core/picture/black_below_portable.h"

HWY_BEFORE_NAMESPACE();
namespace black_below_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane holds one word, which cannot be seen as bytes: the portable loops.
void BlackenWordsBelow(std::uint32_t* words, std::size_t count, int level) {
    black_below_portable::BlackenWordsBelow(words, count, level);
}
bool AnyTurnsBlack(const std::uint32_t* words, std::size_t count, int level) {
    return black_below_portable::AnyTurnsBlack(words, count, level);
}
void CopyBlackenedBelow(const std::uint32_t* in, std::uint32_t* out, std::size_t count, int level) {
    black_below_portable::CopyBlackenedBelow(in, out, count, level);
}
void MarkTurningBlack(const std::uint32_t* row, std::uint32_t* out, std::size_t count, int level, std::uint32_t mark) {
    black_below_portable::MarkTurningBlack(row, out, count, level, mark);
}
#else

// A pixel is below a level when each of its colour bytes is at most
// level - 1: subtracting that from every byte, saturating at 0, leaves its
// three colour bytes 0. Level 256 subtracts 255, which leaves every byte 0.
struct TBelow {
    hn::ScalableTag<std::uint32_t> d;
    hn::Repartition<std::uint8_t, decltype(d)> bytes;
    decltype(hn::Set(bytes, 0)) highest;  // level - 1 in every byte
    decltype(hn::Set(d, 0)) colour = hn::Set(d, TPixelView::kColourMask);

    explicit TBelow(int level) : highest(hn::Set(bytes, static_cast<std::uint8_t>(level - 1))) {}

    auto Below(decltype(hn::Set(d, 0)) words) const {
        const auto over = hn::BitCast(d, hn::SaturatedSub(hn::BitCast(bytes, words), highest));
        return hn::Eq(hn::And(over, colour), hn::Zero(d));
    }
    auto Turns(decltype(hn::Set(d, 0)) words) const {
        return hn::And(Below(words), hn::Ne(hn::And(words, colour), hn::Zero(d)));
    }
};

void BlackenWordsBelow(std::uint32_t* HWY_RESTRICT words, std::size_t count, int level) {
    const TBelow below(level);
    const auto black = hn::Set(below.d, TPixelSurface::kOpaque);
    const std::size_t lanes = hn::Lanes(below.d);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto v = hn::LoadU(below.d, words + i);
        hn::StoreU(hn::IfThenElse(below.Below(v), black, v), below.d, words + i);
    }
    for (; i < count; ++i)
        if (IsBelowLevel(words[i] & TPixelView::kColourMask, level)) words[i] = TPixelSurface::kOpaque;
}

bool AnyTurnsBlack(const std::uint32_t* HWY_RESTRICT words, std::size_t count, int level) {
    const TBelow below(level);
    const std::size_t lanes = hn::Lanes(below.d);
    std::size_t i = 0;
    // Four vectors a test: the answer is nearly always "none" after a
    // whole picture, and one branch per four loads keeps up with memory.
    for (; i + 4 * lanes <= count; i += 4 * lanes) {
        const auto a = below.Turns(hn::LoadU(below.d, words + i));
        const auto b = below.Turns(hn::LoadU(below.d, words + i + lanes));
        const auto c = below.Turns(hn::LoadU(below.d, words + i + 2 * lanes));
        const auto e = below.Turns(hn::LoadU(below.d, words + i + 3 * lanes));
        if (!hn::AllFalse(below.d, hn::Or(hn::Or(a, b), hn::Or(c, e)))) return true;
    }
    for (; i + lanes <= count; i += lanes)
        if (!hn::AllFalse(below.d, below.Turns(hn::LoadU(below.d, words + i)))) return true;
    for (; i < count; ++i)
        if (TurnsBlack(words[i], level)) return true;
    return false;
}

void CopyBlackenedBelow(const std::uint32_t* HWY_RESTRICT in, std::uint32_t* HWY_RESTRICT out, std::size_t count, int level) {
    const TBelow below(level);
    const auto black = hn::Set(below.d, TPixelSurface::kOpaque);
    const std::size_t lanes = hn::Lanes(below.d);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto v = hn::LoadU(below.d, in + i);
        hn::StoreU(hn::IfThenElse(below.Below(v), black, v), below.d, out + i);
    }
    for (; i < count; ++i) out[i] = IsBelowLevel(in[i] & TPixelView::kColourMask, level) ? TPixelSurface::kOpaque : in[i];
}

void MarkTurningBlack(const std::uint32_t* HWY_RESTRICT row, std::uint32_t* HWY_RESTRICT out, std::size_t count, int level,
                      std::uint32_t mark) {
    const TBelow below(level);
    const auto marks = hn::Set(below.d, mark);
    const std::size_t lanes = hn::Lanes(below.d);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto turns = below.Turns(hn::LoadU(below.d, row + i));
        hn::StoreU(hn::IfThenElse(turns, marks, hn::LoadU(below.d, out + i)), below.d, out + i);
    }
    for (; i < count; ++i)
        if (TurnsBlack(row[i], level)) out[i] = mark;
}

#endif  // HWY_TARGET == HWY_SCALAR
}  // namespace HWY_NAMESPACE
}  // namespace black_below_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace black_below_simd {
HWY_EXPORT(BlackenWordsBelow);
HWY_EXPORT(AnyTurnsBlack);
HWY_EXPORT(CopyBlackenedBelow);
HWY_EXPORT(MarkTurningBlack);
}  // namespace black_below_simd

// Level 1 or less turns nothing: only black is below 1. Every loop leaves
// it out, so that each SIMD loop meets levels 2 to 256 only.

void BlackenBelow(TPixelSurface& picture, int level) {
    if (level <= 1) return;
    picture.ChangeWords([level](std::uint32_t* words, std::size_t count) { BlackenWordsBelow(words, count, level); });
}

void BlackenWordsBelow(std::uint32_t* words, std::size_t count, int level) {
    if (level > 1) HWY_DYNAMIC_DISPATCH(black_below_simd::BlackenWordsBelow)(words, count, level);
}

bool AnyTurnsBlack(const std::uint32_t* words, std::size_t count, int level) {
    return level > 1 && HWY_DYNAMIC_DISPATCH(black_below_simd::AnyTurnsBlack)(words, count, level);
}

void CopyBlackenedBelow(const std::uint32_t* in, std::uint32_t* out, std::size_t count, int level) {
    if (level > 1) HWY_DYNAMIC_DISPATCH(black_below_simd::CopyBlackenedBelow)(in, out, count, level);
    else std::copy_n(in, count, out);
}

void MarkTurningBlack(const std::uint32_t* row, std::uint32_t* out, std::size_t count, int level, std::uint32_t mark) {
    if (level > 1) HWY_DYNAMIC_DISPATCH(black_below_simd::MarkTurningBlack)(row, out, count, level, mark);
}

namespace black_below_portable {

void BlackenWordsBelow(std::uint32_t* words, std::size_t count, int level) {
    if (level <= 1) return;
    for (std::size_t i = 0; i < count; ++i)
        if (IsBelowLevel(words[i] & TPixelView::kColourMask, level)) words[i] = TPixelSurface::kOpaque;
}

bool AnyTurnsBlack(const std::uint32_t* words, std::size_t count, int level) {
    for (std::size_t i = 0; i < count; ++i)
        if (TurnsBlack(words[i], level)) return true;
    return false;
}

void CopyBlackenedBelow(const std::uint32_t* in, std::uint32_t* out, std::size_t count, int level) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = level > 1 && IsBelowLevel(in[i] & TPixelView::kColourMask, level) ? TPixelSurface::kOpaque : in[i];
}

void MarkTurningBlack(const std::uint32_t* row, std::uint32_t* out, std::size_t count, int level, std::uint32_t mark) {
    for (std::size_t i = 0; i < count; ++i)
        if (TurnsBlack(row[i], level)) out[i] = mark;
}

}  // namespace black_below_portable
#endif  // HWY_ONCE
