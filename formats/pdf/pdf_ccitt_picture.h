#pragma once

// Private to formats/pdf/: a page's CCITT (fax) picture, decoded by libtiff's
// fax decoder through the program's TIFF reader.

#include <qpdf/QPDFObjectHandle.hh>

#include "core/picture/pixel_surface.h"
#include "formats/decode_limits.h"

// Decodes picture, width x height pixels and compressed by CCITTFaxDecode
// alone, into a surface of its own; invert: its /Decode is [1 0]. The
// stream's bytes are wrapped as the one strip of a TIFF made in memory, its
// parameters (/K, /Columns, /Rows, /BlackIs1, /EncodedByteAlign, /EndOfLine)
// made the TIFF's tags. Throws TUserError with the reason: parameters that
// disagree with the picture's size, ones libtiff has no mode for, and
// whatever libtiff finds wrong in the data (a pixel lost is a failure).
TPixelSurface DecodeCcittPicture(QPDFObjectHandle picture, int width, int height, bool invert, const TDecodeLimits& limits);
