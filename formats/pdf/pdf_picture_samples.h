#pragma once

// Private to formats/pdf/: a page's picture (an image XObject) decoded into
// a surface of its own, at its own pixels.

#include <qpdf/QPDFObjectHandle.hh>

#include "core/picture/pixel_surface.h"
#include "formats/decode_limits.h"

// JPEG (DCTDecode) through the program's JPEG decoder; Flate, LZW and the
// ASCII and run-length filters through qpdf (PNG and TIFF predictors
// undone), their samples 8-bit grey or RGB, or 1-bit grey or a stencil
// mask; /Decode [1 0] inverts. Each stream's decoded bytes are bounded by
// the picture's size, checked with CheckPictureSize before anything is
// allocated. Throws TUserError with the reason: CCITT, JBIG2 and JPEG 2000
// pictures, other colour spaces and sample sizes, and pictures with
// transparency (/SMask, /Mask) are refused by name.
TPixelSurface DecodePdfPicture(QPDFObjectHandle picture, const TDecodeLimits& limits);
