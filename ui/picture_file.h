#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/pixel_surface.h"
#include "core/work_progress.h"

class QImage;

// The most pixels a picture may have. In memory a pixel takes 4 bytes, and
// reading a picture may take 8 more for a while: about 1.2 GB at most.
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;

// Reads a picture file: a bitmap (any file that starts "BM", whatever its
// name) through the program's own strict decoder, every other format through
// Qt's image readers, which go by the bytes too. Throws std::runtime_error with the reason, without naming
// the file, when the file cannot be read, is no picture, or has more than
// kMaxPicturePixels pixels; sizes are checked before the pixels are read.
//
// With progress, reports the rows read so far against the picture's height,
// and stops with TCancelled (changing nothing) when it is cancelled.
TPixelSurface ReadPicture(const QString& path, TWorkProgress* progress = nullptr);

// The same for a file's bytes already in memory; format is a hint such as
// "png", or empty to go by the bytes alone.
TPixelSurface DecodePicture(const QByteArray& bytes, const QByteArray& format = {});

// image as a surface of 24-bit colours: alpha composited over white (a
// transparent pixel is never black); grey, palette and 16-bit channels
// mapped to 8 bits.
// REQUIRES: !image.isNull(); its size within kMaxPicturePixels.
TPixelSurface SurfaceFromImage(const QImage& image);
