#pragma once

#include <QString>

// Whether path's extension is one that a picture format the program reads
// goes by (".png", ".JPG", ".tif", ".pdf", and every format Qt's readers
// add), in any letter case. A file so named that holds no picture is taken
// for a damaged picture, never for a file of some other kind.
bool NamedAsPicture(const QString& path);

class TNotAPicture;

// Throws again what a read of path found: a file named as a picture
// (NamedAsPicture) as a TUserError with the same reason, a damaged picture;
// any other as the TNotAPicture it is.
[[noreturn]] void ThrowAsNamed(const QString& path, const TNotAPicture& reason);
