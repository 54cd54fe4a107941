#include "core/search/square_placer.h"

namespace {

// Squares keep this far from the left and top edges; the draws' ranges are
// the size less twice this, so at least 41 pixels stay free on the right and
// bottom of the built-in picture.
constexpr int kMargin = 50;

}  // namespace

std::optional<TCorner> DrawSquareCorner(int width, int height, TRandomSource& generator) {
    const int across = width - 2 * kMargin;
    const int down = height - 2 * kMargin;
    if (across < 1 || down < 1) return std::nullopt;
    const int x = kMargin + generator.Draw(across);
    const int y = kMargin + generator.Draw(down);
    return TCorner{x, y};
}

void PaintSquare(TPixelSurface& picture, const TCorner& corner) {
    picture.FillRect(corner.x, corner.y, corner.x + kSquareSize, corner.y + kSquareSize, kBlack);
}

bool PlaceRandomSquare(TPixelSurface& picture, TPositionList& createList, TRandomSource& generator) {
    const std::optional<TCorner> corner = DrawSquareCorner(picture.Width(), picture.Height(), generator);
    if (!corner) return false;
    PaintSquare(picture, *corner);
    createList.Append(FormatPosition(corner->x, corner->y));
    return true;
}
