#pragma once

// How one stored row of a bitmap becomes the surface's words, for every
// depth the bitmap decoder reads. Only for formats/.

#include <cstdint>
#include <vector>

#include "formats/bitmap/bitmap_masks.h"

// What a row's bytes mean. Meant to be copied.
struct TBitmapPixels {
    int bits = 24;  // 1, 4, 8 (indices), 16, 24 or 32
    // With 1, 4 and 8 bits: 256 words, the palette's colours as opaque
    // surface words and 0 for each index the palette lacks.
    std::vector<std::uint32_t> palette;
    // With 16 and 32 bits: where the channels lie. 32 bits without masks
    // read B, G, R and an unused byte.
    bool masked = false;
    TBitmapMasks masks;
};

// Spreads a stored row of width pixels into out. Indices come high bits
// first; an index beyond the palette throws TUserError. With an alpha mask,
// each word holds its alpha in the top byte (the caller makes the row
// opaque), and the return is whether any alpha was other than 0; false
// otherwise.
bool SpreadBitmapRow(const TBitmapPixels& pixels, const std::uint8_t* in, std::uint32_t* out, int width);
