#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/picture/pixel_surface.h"
#include "core/picture/work_progress.h"

class QImage;

// The most pixels a picture may have. In memory a pixel takes 4 bytes;
// reading a bitmap, PNG, JPEG or GIF adds only a strip of rows, other formats
// up to 8 bytes a pixel more for a while (Qt's image).
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;

// Reads a picture file, only if it is a regular file (never waiting on a FIFO
// or a device). The format is told by the content, whatever the name, from
// the table of formats (formats/picture_formats.h): bitmaps, PBM, PGM and
// PPM through the program's own strict decoders, PNG, JPEG and GIF through
// their own libraries, every other format through Qt's image readers (after
// the table's check, for X bitmaps, XPMs and icons), where any warning
// during the read fails it. Throws TUserError with the reason, without naming the
// file, when the file cannot be read, is no picture, is damaged or ends early
// (nothing is ever filled in), or has more than kMaxPicturePixels pixels;
// sizes are checked before the pixels are read. Any other exception is a
// fault of the program.
//
// With progress, reports the rows read so far against the picture's height,
// and stops with TCancelled (changing nothing) when it is cancelled.
TPixelSurface ReadPicture(const QString& path, TWorkProgress* progress = nullptr);

// The same for a file's bytes already in memory; format is the file's
// extension, such as "ppm", a hint for bytes that match no row of the table
// of formats, or empty to go by the bytes alone. maxPixels lowers
// the size limit (the fuzz targets keep each input quick with it).
TPixelSurface DecodePicture(const QByteArray& bytes, const QByteArray& format = {},
                            std::uint64_t maxPixels = kMaxPicturePixels);

// image as a surface of 24-bit colours: alpha composited over white (a
// transparent pixel is never black); grey, palette and 16-bit channels
// mapped to 8 bits.
// REQUIRES: !image.isNull(); its size within kMaxPicturePixels.
TPixelSurface SurfaceFromImage(const QImage& image);
