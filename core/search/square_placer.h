#pragma once

#include <optional>

#include "core/lists/position_list.h"
#include "core/picture/corner.h"
#include "core/picture/pixel_surface.h"
#include "core/search/random_source.h"
#include "core/search/square_size.h"

// Paints a black square at a random corner (X, Y) with X = 50 + a draw below
// Width() - 100 and Y = 50 + a draw below Height() - 100, drawn in that order,
// and appends "X,Y" to createList. A picture 100 pixels wide or high or less
// has no room for that: then nothing is drawn, painted or logged. Says
// whether it placed a square.
bool PlaceRandomSquare(TPixelSurface& picture, TPositionList& createList, TRandomSource& generator);

// Paints the black square of kSquareSize pixels each way whose top-left
// pixel is corner, clipped to the picture: what placing a square paints.
void PaintSquare(TPixelSurface& picture, const TCorner& corner);

// The corner that PlaceRandomSquare would draw for a picture of this size,
// drawn from generator in the same way, without painting or logging: for
// placing many squares, where the corners are drawn first.
std::optional<TCorner> DrawSquareCorner(int width, int height, TRandomSource& generator);
