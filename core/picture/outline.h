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

// From this longer side on, a page at fit on a screen shows a pixel of it
// at half a screen pixel or less: a frame kOutlineWidth wide fades, and
// RingSquares adds a ring that stays in sight.
inline constexpr int kRingFromSide = 2000;

// For a picture whose longer side L is at least kRingFromSide, draws in
// colour a square ring around each square, centred on it: L / 100 pixels
// from its centre to the ring's outside, L / 500 wide (on a 6000-pixel page,
// 120 pixels across and 12 wide: 20 and 2 screen pixels at fit on a screen
// 1000 pixels high). Clipped to the picture; a ring may cross anything
// around the square, other squares included: draw the frames after it
// (OutlineSquares), which puts the squares back. Draws nothing on a smaller
// picture, nor where the rings would paint more than twice the picture's
// pixels (squares so dense that rings would only cover the page).
// REQUIRES: side > 0.
void RingSquares(TPixelSurface& picture, std::span<const TCorner> corners, int side, ColourValue colour = kOutlineColour);

// Paints on page every pixel that is colour in outlined: the outlines drawn
// on one picture, laid on another of the same size (the scan as it was
// read, where outlined is the picture searched).
// REQUIRES: page and outlined have the same size.
void TakeOutlines(TPixelSurface& page, const TPixelView& outlined, ColourValue colour = kOutlineColour);
