#pragma once

// Shared by the files of formats/ and by nothing outside it: not among the
// library's public headers.

#include "core/picture/pixel_surface.h"

// The picture as orientation (1 to 8, as EXIF and TIFF number them) says it
// is shown: 1 as stored, 2 to 4 mirrored or turned half in place, 5 to 8
// turned a quarter (and mirrored) into a new surface of swapped sides, the
// old one dropped. Any other orientation counts as 1.
TPixelSurface Oriented(TPixelSurface picture, int orientation);
