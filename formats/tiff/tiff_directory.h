#pragma once

// Private to formats/: one page of a TIFF decoded, its reasons without the
// page's number (DecodeTiffPage adds it; the picture format row, which
// reads the first page as the file's one picture, does not).

#include <cstdint>

#include "core/picture/pixel_surface.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"

// The picture of the directory at offset directory in source, as
// DecodeTiffPage (tiff_pages.h) says, its reasons bare: "the picture's data
// ends early".
TPixelSurface DecodeTiffDirectory(TByteSource& source, std::uint64_t directory, const TDecodeLimits& limits);
