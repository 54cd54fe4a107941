#include "files/picture_writer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"
#include "formats/bitmap_codec.h"

bool CanWritePicture(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "bmp" || suffix == "png";
}

void WritePicture(const TPixelSurface& picture, const QString& path) try {
    if (!CanWritePicture(path))
        throw TUserError("pictures are saved as .bmp or .png only: other formats may change pixels, and what a search finds");
    QByteArray bytes;
    if (QFileInfo(path).suffix().compare("bmp", Qt::CaseInsensitive) == 0) {
        try {
            const std::vector<std::uint8_t> file = EncodeBitmap(picture);
            bytes = QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
        } catch (const std::length_error& e) {
            throw TUserError(e.what());
        }
    } else {
        QImage image(picture.Width(), picture.Height(), QImage::Format_RGB888);
        if (image.isNull()) throw TUserError("not enough memory to convert the picture");
        for (int y = 0; y < picture.Height(); ++y) {
            uchar* p = image.scanLine(y);
            for (int x = 0; x < picture.Width(); ++x, p += 3) {
                const ColourValue c = picture.Pixel(x, y);
                p[0] = static_cast<uchar>(c);
                p[1] = static_cast<uchar>(c >> 8);
                p[2] = static_cast<uchar>(c >> 16);
            }
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) throw TUserError(writer.errorString().toStdString());
    }
    ReplaceFile(path, bytes);
} catch (const std::bad_alloc&) {
    throw TUserError("not enough memory to write the picture");
}
