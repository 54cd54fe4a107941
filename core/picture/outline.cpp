#include "core/picture/outline.h"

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
