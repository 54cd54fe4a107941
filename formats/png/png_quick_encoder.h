#pragma once

#include "core/picture/pixel_surface.h"
#include "formats/byte_sink.h"

// Writes picture as a PNG of 8-bit red, green and blue (colour type 2, not
// interlaced), as EncodePng does, but made for speed over size: every row
// filtered "sub" and deflated by ISA-L at its fastest level, in one pass
// over the pixels. On a noisy scan about four times as fast as EncodePng,
// for a file about as large; on a clean page a few times larger than
// EncodePng's. For pages made to be looked at and thrown away (marked
// pages), not for pictures kept. Handed to write a piece of up to 1 MiB at
// a time. Throws std::length_error for a picture with no pixels,
// std::bad_alloc when the buffers do not fit in memory; what write throws
// passes unchanged.
void EncodePngQuickly(const TPixelSurface& picture, const TWriteBytes& write);
