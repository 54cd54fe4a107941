#pragma once

// Private to files/: how an opened picture file's format is told, the one
// rule for reading a picture and for walking its pages.

#include <QString>

#include "formats/picture_formats.h"
#include "files/regular_file.h"

// The row of the table of picture formats for the file opened as file from
// path: by its first bytes, else by path's extension (FormatOf); nullptr
// for none. Throws TUserError with the system's reason when it cannot be read.
const TPictureFormat* FormatOfFile(const TRegularFile& file, const QString& path);
