#pragma once

#include <QString>

#include "core/picture/pixel_surface.h"

// The save formats' writers, one file each, named by the rows of the table
// in save_formats.cpp (WritePicture picks one by the file name's extension).
// Each encodes picture whatever path's extension and makes it the file at
// path with ReplaceFile; each throws TUserError with the reason,
// std::bad_alloc when the encoding does not fit in memory.

// The 24-bit bitmap of EncodeBitmap.
void WriteBitmapFile(const TPixelSurface& picture, const QString& path);
// The lossless PNG of EncodePng: 8-bit red, green and blue (colour type 2).
void WritePngFile(const TPixelSurface& picture, const QString& path);
