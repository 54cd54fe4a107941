#pragma once

#include "core/picture/pixel_surface.h"

// The 1041 x 610 built-in picture, decoded from a copy inside the program:
// no file is read at run time.
TPixelSurface BuiltInPicture();
