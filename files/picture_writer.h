#pragma once

#include <QString>

#include "core/picture/pixel_surface.h"
#include "formats/bitmap_codec.h"

// True if WritePicture writes files with path's extension: ".bmp" or ".png"
// in any letter case, the formats that keep every pixel as it is.
bool CanWritePicture(const QString& path);

// Writes picture to path: ".bmp" as the 24-bit bitmap of EncodeBitmap,
// ".png" as a lossless 24-bit PNG, with ReplaceFile: never half a file
// where an old one stood, never over what is not a regular file, through
// links to the file they lead to. Throws TUserError with the reason.
void WritePicture(const TPixelSurface& picture, const QString& path);
