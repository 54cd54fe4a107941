#pragma once

#include <cstddef>
#include <cstdint>

// The search's two inner loops over raw picture rows (see TPixelSurface for
// the storage: one word per pixel, 0xFF000000 | colour), in one version per
// instruction set. A word is black when its colour bits are all zero.
struct TScanKernels {
    const char* name;

    // Reads first[3k] for 0 <= k < count, and may load the words between
    // them, but nothing past first[3 * (count - 1)]. chunks[c] gets, for the
    // k of 16c ... 16c + 15, bit 3 * (k - 16c) set when first[3k] is black;
    // every other bit is 0.
    // REQUIRES: count >= 1; chunks holds (count + 15) / 16 words.
    void (*markBlackEveryThird)(const std::uint32_t* first, int count, std::uint64_t* chunks);

    // The 16 windows of 10 x 10 words whose top-left corners lie at
    // corner + dl + dt * stride for dl, dt in 0 ... 3: bit 4 * dl + dt is set
    // when every one of the window's 100 words, all loaded, is black.
    // Reads the 13 x 13 words from corner on.
    unsigned (*blackWindows)(const std::uint32_t* corner, std::ptrdiff_t stride);
};
