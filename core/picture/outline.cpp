#include "core/picture/outline.h"

#include <algorithm>
#include <cstdint>

void OutlineSquares(TPixelSurface& picture, std::span<const TCorner> corners, int side, ColourValue colour) {
    const int w = kOutlineWidth;
    for (const TCorner c : corners) {
        const int x0 = c.x - w, y0 = c.y - w, x1 = c.x + side + w, y1 = c.y + side + w;
        picture.FillRect(x0, y0, x1, c.y, colour);                  // above
        picture.FillRect(x0, c.y + side, x1, y1, colour);           // below
        picture.FillRect(x0, c.y, c.x, c.y + side, colour);         // left
        picture.FillRect(c.x + side, c.y, x1, c.y + side, colour);  // right
    }
    // A frame may have crossed a neighbouring square. Every square was all
    // black, so painting them black again puts back exactly what was there,
    // with nothing kept aside: memory stays that of the corners, however
    // many there are.
    for (const TCorner c : corners) picture.FillRect(c.x, c.y, c.x + side, c.y + side, kBlack);
}

void RingSquares(TPixelSurface& picture, std::span<const TCorner> corners, int side, ColourValue colour) {
    const int longer = std::max(picture.Width(), picture.Height());
    if (longer < kRingFromSide || corners.empty()) return;
    const int reach = longer / 100, width = longer / 500;
    const std::uint64_t across = 2 * static_cast<std::uint64_t>(reach);
    const std::uint64_t ringPixels = 4 * across * static_cast<std::uint64_t>(width);
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.Width()) * static_cast<std::uint64_t>(picture.Height());
    if (ringPixels * corners.size() > 2 * pixels) return;
    for (const TCorner c : corners) {
        // The square's centre, to the pixel: side is even for the squares found.
        const int cx = c.x + side / 2, cy = c.y + side / 2;
        const int x0 = cx - reach, y0 = cy - reach, x1 = cx + reach, y1 = cy + reach;
        picture.FillRect(x0, y0, x1, y0 + width, colour);                  // top
        picture.FillRect(x0, y1 - width, x1, y1, colour);                  // bottom
        picture.FillRect(x0, y0 + width, x0 + width, y1 - width, colour);  // left
        picture.FillRect(x1 - width, y0 + width, x1, y1 - width, colour);  // right
    }
}

void TakeOutlines(TPixelSurface& page, const TPixelView& outlined, ColourValue colour) {
    const std::uint32_t word = TPixelSurface::kOpaque | (colour & TPixelView::kColourMask);
    for (int y = 0; y < page.Height(); ++y) {
        const std::uint32_t* from = outlined.RowWords(y);
        std::uint32_t* to = page.MutableRowWords(y);
        for (int x = 0; x < page.Width(); ++x)
            if (from[x] == word) to[x] = word;
    }
}
