#pragma once

// What a level of black-below does to a picture's pixels, in one place for
// the command line and the window: which pixels turn black, whether any
// does, and the picture (or a copy of it) with them black. Each loop over
// words runs in the widest SIMD the processor has, chosen at run time; the
// portable loops beside them (black_below_kernels.h) give the same answer.

#include <cstddef>
#include <cstdint>

#include "core/picture/pixel_surface.h"

// True if colour's red, green and blue are all below level: the colours
// that BlackenBelow makes black (black itself too, for any level).
inline bool IsBelowLevel(ColourValue colour, int level) {
    const auto below = static_cast<ColourValue>(level);
    return (colour & 0xFF) < below && (colour >> 8 & 0xFF) < below && (colour >> 16 & 0xFF) < below;
}

// A stored word that level turns black: below it and not black already.
inline bool TurnsBlack(std::uint32_t word, int level) {
    const ColourValue colour = word & TPixelView::kColourMask;
    return colour != kBlack && IsBelowLevel(colour, level);
}

// Makes every pixel whose red, green and blue are all below level black:
// level 1 changes nothing, level 256 makes every pixel black.
// REQUIRES: 1 <= level <= 256.
void BlackenBelow(TPixelSurface& picture, int level);

// BlackenBelow over count words in place.
void BlackenWordsBelow(std::uint32_t* words, std::size_t count, int level);

// True if level turns any of the count words at words black.
// REQUIRES: 1 <= level <= 256.
bool AnyTurnsBlack(const std::uint32_t* words, std::size_t count, int level);

// Copies count words from in to out, each that is below level as black
// (0xFF000000), as a copy followed by BlackenBelow would leave them. in and
// out do not overlap. REQUIRES: 1 <= level <= 256.
void CopyBlackenedBelow(const std::uint32_t* in, std::uint32_t* out, std::size_t count, int level);

// Writes mark into out[x] for each of the count words of row that level
// turns black, leaving the other words of out alone: a row of the window's
// preview of a level. REQUIRES: 1 <= level <= 256.
void MarkTurningBlack(const std::uint32_t* row, std::uint32_t* out, std::size_t count, int level, std::uint32_t mark);
