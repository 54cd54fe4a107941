#pragma once

#include "core/picture/pixel_surface.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"

// A PNG's pixels have two readers: the program's own rows (DecodePngRows)
// for the pictures most programs write, libspng for every other. This one
// reads every PNG through libspng alone, so that tests and fuzzing can hold
// the two to one answer; the program itself never calls it.
TPixelSurface DecodePngByLibspngAlone(TByteSource& source, const TDecodeLimits& limits);
