#include "core/square_ops.h"

namespace {

// Squares keep this far from the left and top edges; the draws' ranges are
// the size less twice this, so at least 41 pixels stay free on the right and
// bottom of the built-in picture.
constexpr int kMargin = 50;

}  // namespace

bool PlaceRandomSquare(TPixelSurface& picture, TPositionList& createList, TRandomSource& generator) {
    const int across = picture.Width() - 2 * kMargin;
    const int down = picture.Height() - 2 * kMargin;
    if (across < 1 || down < 1) return false;
    const int x = kMargin + generator.Draw(across);
    const int y = kMargin + generator.Draw(down);
    picture.FillRect(x, y, x + kSquareSize, y + kSquareSize, kBlack);
    createList.Append(FormatPosition(x, y));
    return true;
}
