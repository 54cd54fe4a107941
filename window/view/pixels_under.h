#pragma once

#include <QRect>

// The pixels of a picture of width x height, shown at scale screen pixels
// per picture pixel from the view's top left, that lie under screen, in
// part or whole: what a paint of screen must read. Empty where it covers
// none of them.
QRect PicturePixelsUnder(const QRect& screen, double scale, int width, int height);
