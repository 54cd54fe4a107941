#include "files/picture_writer.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <bit>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"
#include "files/save_formats.h"
#include "formats/bitmap_codec.h"

// The surface stores R, G, B, 0xFF bytes per pixel only on little-endian machines.
static_assert(std::endian::native == std::endian::little);

namespace {

[[noreturn]] void Fail(const QString& reason) { throw TUserError(reason.toStdString()); }

}  // namespace

bool CanWritePicture(const QString& path) { return SaveFormatFor(path) != nullptr; }

void WritePicture(const TPixelSurface& picture, const QString& path) try {
    const TSaveFormat* format = SaveFormatFor(path);
    if (!format)
        Fail(QString("pictures are saved as %1 only: other formats may change pixels, and what a search finds").arg(SaveSuffixList()));
    format->write(picture, path);
} catch (const std::bad_alloc&) {
    throw TUserError("not enough memory to write the picture");
}

void WriteBitmapFile(const TPixelSurface& picture, const QString& path) {
    std::vector<std::uint8_t> file;
    try {
        file = EncodeBitmap(picture);
    } catch (const std::length_error& e) {
        Fail(QString::fromStdString(e.what()));
    }
    // The file is as large as the picture's pixels: written from the
    // encoder's own bytes, not from a copy of them.
    ReplaceFile(path, QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
}

void WritePngFile(const TPixelSurface& picture, const QString& path) {
    if (picture.Width() == 0 || picture.Height() == 0)
        Fail(QString("png: cannot write an empty picture (%1 x %2)").arg(picture.Width()).arg(picture.Height()));
    // A read-only image over the surface's own words, R, G, B, X bytes each:
    // Qt's PNG writer converts it a row at a time, never the whole picture.
    const QImage image(reinterpret_cast<const uchar*>(picture.Words()), picture.Width(), picture.Height(), picture.StrideBytes(),
                       QImage::Format_RGBX8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) Fail(writer.errorString());
    buffer.close();
    ReplaceFile(path, bytes);
}
