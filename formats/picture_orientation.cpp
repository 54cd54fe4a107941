#include "formats/picture_orientation.h"

#include <algorithm>
#include <utility>

TPixelSurface Oriented(TPixelSurface picture, int orientation) {
    if (orientation < 1 || orientation > 8) return picture;
    const int w = picture.Width(), h = picture.Height();
    if (orientation == 2 || orientation == 3) {  // mirrored left to right (3: and turned upside down)
        for (int y = 0; y < h; ++y) std::reverse(picture.MutableRowWords(y), picture.MutableRowWords(y) + w);
    }
    if (orientation == 3 || orientation == 4) {  // upside down
        for (int y = 0; y < h / 2; ++y) std::swap_ranges(picture.MutableRowWords(y), picture.MutableRowWords(y) + w, picture.MutableRowWords(h - 1 - y));
    }
    if (orientation <= 4) return picture;
    // Turned a quarter: the sides swap, so the pixels move to a new surface.
    TPixelSurface turned = TPixelSurface::Unfilled(h, w);
    const TPixelView in = picture.View();
    for (int y = 0; y < w; ++y) {
        std::uint32_t* out = turned.MutableRowWords(y);
        for (int x = 0; x < h; ++x) {
            int sx = y, sy = x;                                         // 5: transposed
            if (orientation == 6) sx = y, sy = h - 1 - x;               // turned clockwise
            else if (orientation == 7) sx = w - 1 - y, sy = h - 1 - x;  // transversed
            else if (orientation == 8) sx = w - 1 - y, sy = x;          // turned anticlockwise
            out[x] = in.RowWords(sy)[sx];
        }
    }
    return turned;
}

