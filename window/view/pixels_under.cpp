/*
 * Divides the screen rectangle by the scale, rounds outwards and clips to the picture.
 */
#include "window/view/pixels_under.h"

#include <algorithm>
#include <cmath>

QRect PicturePixelsUnder(const QRect& screen, double scale, int width, int height) {
    const int x0 = std::max(0, static_cast<int>(std::floor(screen.left() / scale)));
    const int y0 = std::max(0, static_cast<int>(std::floor(screen.top() / scale)));
    // right() is the last column inside, hence + 1: columns 3 to 5 at scale 2 give pixels 1 and 2.
    const int x1 = std::min(width, static_cast<int>(std::ceil((screen.right() + 1) / scale)));
    const int y1 = std::min(height, static_cast<int>(std::ceil((screen.bottom() + 1) / scale)));
    if (x1 <= x0 || y1 <= y0) return {};
    return QRect(x0, y0, x1 - x0, y1 - y0);
}
