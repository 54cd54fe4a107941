#pragma once

#include <QString>
#include <functional>

#include "core/picture/pixel_surface.h"

// True if WritePicture writes files with path's extension: one of a save
// format's suffixes (SaveFormats(): ".bmp" or ".png") in any letter case,
// the formats that keep every pixel as it is.
bool CanWritePicture(const QString& path);

// Writes picture to path in the save format its extension names, with
// ReplaceFile: never half a file where an old one stood, never over what is
// not a regular file, through links to the file they lead to. Throws
// TUserError with the reason (out of memory included).
// A PNG is written as it is encoded, never held whole.
void WritePicture(const TPixelSurface& picture, const QString& path);


// Writes picture as a new file with WriteNewFile: at path, or at the first
// of nextName's names where nothing is; replaces nothing. Returns the name
// taken. Written as WritePicture writes, but made for speed over size
// where the format can be (a PNG by EncodePngQuickly): these are pages to
// look at, such as marked pages. Throws TUserError with the reason.
// REQUIRES: nextName's names are in path's folder, with path's extension.
QString WriteNewPicture(const TPixelSurface& picture, const QString& path, const std::function<QString()>& nextName);
