#pragma once

#include <span>

#include "core/picture/corner.h"
#include "core/picture/pixel_surface.h"

// A colour that stands out on a scan of black, white and grey: pure red.
inline constexpr ColourValue kOutlineColour = 0x000000FFu;

// The width of an outline, in pixels, all of it outside the square.
inline constexpr int kOutlineWidth = 2;

// Draws in colour a frame kOutlineWidth pixels wide around each black square
// of side `side` whose top-left pixel is a corner, all of it outside the
// square, clipped to the picture. No pixel of any of the squares changes,
// even where a frame crosses another square (two squares touching).
// REQUIRES: side > 0; each square lies wholly inside the picture and is all
// black (as the squares a search finds are).
void OutlineSquares(TPixelSurface& picture, std::span<const TCorner> corners, int side,
                    ColourValue colour = kOutlineColour);
