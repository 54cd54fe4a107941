#include "ui/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void Fail(const QString& reason) { throw std::runtime_error(reason.toStdString()); }

// A bitmap of the largest picture is about 300 MB; anything much larger
// cannot be one we read, and is refused before it is loaded.
constexpr qint64 kMaxBitmapFileBytes = 3 * static_cast<qint64>(kMaxPicturePixels) + (64 << 20);

void CheckPixelCount(QSize size) {
    if (static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > kMaxPicturePixels)
        Fail(QString("%1 x %2 is more than the largest picture, %3 pixels")
                 .arg(size.width())
                 .arg(size.height())
                 .arg(kMaxPicturePixels));
}

TPixelSurface DecodeBitmapBytes(const QByteArray& bytes) {
    try {
        return DecodeBitmap({reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())},
                            kMaxPicturePixels);
    } catch (const std::runtime_error& e) {
        Fail(QString::fromStdString(e.what()));
    }
}

TPixelSurface ReadWithQt(QImageReader& reader) {
    reader.setAutoTransform(true);  // as other viewers show it
    // Decoded at up to 8 bytes a pixel (16-bit channels with alpha).
    reader.setAllocationLimit(static_cast<int>(kMaxPicturePixels * 8 / (1 << 20) + 1));
    const QSize size = reader.size();  // from the header, when the format tells it
    if (size.isValid()) CheckPixelCount(size);
    QImage image;
    if (!reader.read(&image)) Fail(reader.errorString());
    CheckPixelCount(image.size());
    return SurfaceFromImage(image);
}

TPixelSurface ReadPictureFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) Fail("no such file");
    if (info.isDir()) Fail("it is a folder, not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Fail(file.errorString());
    if (file.size() == 0) Fail("the file is empty");
    // By the bytes, not the name: a file's name is often wrong about its format.
    if (file.peek(2) == "BM") {
        if (file.size() > kMaxBitmapFileBytes) Fail(QString("a bitmap of %1 bytes is larger than the largest picture").arg(file.size()));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) Fail(file.errorString());
        return DecodeBitmapBytes(bytes);
    }
    QImageReader reader(&file);
    return ReadWithQt(reader);
}

TPixelSurface DecodePictureBytes(const QByteArray& bytes, const QByteArray& format) {
    if (bytes.startsWith("BM")) return DecodeBitmapBytes(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Not a bitmap, whatever the hint says: Qt's own bitmap reader must not take it.
    QImageReader reader(&buffer, format == "bmp" ? QByteArray() : format);
    return ReadWithQt(reader);
}

// A picture may be too large for the memory at hand: that is a reason like
// any other.
template <class TRead>
TPixelSurface SayingWhenMemoryRunsOut(TRead read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        Fail("not enough memory to hold the picture");
    }
}

}  // namespace

TPixelSurface ReadPicture(const QString& path, TWorkProgress* progress) {
    if (progress) progress->ThrowIfCancelled();
    return SayingWhenMemoryRunsOut([&] { return ReadPictureFile(path); });
}

TPixelSurface DecodePicture(const QByteArray& bytes, const QByteArray& format) {
    return SayingWhenMemoryRunsOut([&] { return DecodePictureBytes(bytes, format); });
}

TPixelSurface SurfaceFromImage(const QImage& image) {
    const bool alpha = image.hasAlphaChannel();
    // 8 bits a channel, straight (not premultiplied) alpha.
    const QImage rgba = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    const int width = rgba.width(), height = rgba.height();  // calls into Qt: asked once, not per pixel
    TPixelSurface picture(width, height);
    std::vector<ColourValue> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const uchar* p = rgba.constScanLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            ColourValue colour = 0;
            for (int c = 0; c < 3; ++c) {
                unsigned v = p[c];
                if (alpha) v = (v * p[3] + 255u * (255u - p[3]) + 127u) / 255u;  // over white
                colour |= static_cast<ColourValue>(v) << (8 * c);
            }
            row[static_cast<std::size_t>(x)] = colour;
        }
        picture.SetRow(y, row);
    }
    return picture;
}
