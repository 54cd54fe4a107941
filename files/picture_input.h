#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/picture/pixel_surface.h"
#include "files/picture_file.h"

// The most bytes a picture on standard input may have: a 100-megapixel
// picture stored at 4 bytes a pixel without compression, and room for its
// headers.
inline constexpr std::int64_t kMaxInputBytes = 4 * static_cast<std::int64_t>(kMaxPicturePixels) + (64 << 20);

// The picture named on the command line: "-" is standard input, read whole
// and then decoded; any other name is a file (ReadPicture). Throws
// TUserError with the reason, without naming the picture. A file
// reports to progress as ReadPicture does.
TPixelSurface ReadNamedPicture(const QString& name, TWorkProgress* progress = nullptr);

// Everything left to read on fd. Throws TUserError when fd is a
// terminal (nobody types a picture), cannot be read, holds nothing, or holds
// more than limit bytes; a regular file's size is checked before anything is
// read, a pipe's as it comes.
// REQUIRES: 0 < limit < 2^31 (a QByteArray's size).
QByteArray ReadAllOf(int fd, std::int64_t limit);
