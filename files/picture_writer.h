#pragma once

#include <QString>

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

// Writes picture to the open descriptor fd, from where it stands, in the
// save format path's extension names (CanWritePicture), as WritePicture
// encodes it: a PNG a piece at a time as it is made. Throws TUserError with
// the reason (the disk full, out of memory).
void WritePictureTo(const TPixelSurface& picture, const QString& path, int fd);

