/*
 * Flattens a row in place: a word with alpha 255 is skipped, alpha 0 comes out white, and channel
 * 0 at alpha 128 gives 127.
 */
#include "core/picture/over_white.h"

#include "core/picture/pixel_surface.h"

void CompositeRowOverWhite(std::uint32_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t w = row[x];
        const std::uint32_t a = w >> 24;
        if (a == 255) continue;
        const std::uint32_t r = OverWhite(w & 0xFF, a), g = OverWhite(w >> 8 & 0xFF, a), b = OverWhite(w >> 16 & 0xFF, a);
        row[x] = TPixelSurface::kOpaque | b << 16 | g << 8 | r;
    }
}
