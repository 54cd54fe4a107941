#include "files/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <string>

#include "core/picture/over_white.h"
#include "core/picture/user_error.h"
#include "files/file_name_bytes.h"
#include "files/format_of_file.h"
#include "files/not_a_picture.h"
#include "files/picture_names.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"
#include "formats/picture_formats.h"

namespace {

std::span<const std::uint8_t> BytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

void CheckSize(QSize size, const TDecodeLimits& limits) {
    CheckPictureSize(static_cast<std::uint64_t>(size.width()), static_cast<std::uint64_t>(size.height()), limits);
}

// Qt's readers report damage as warnings and carry on with what they have;
// while a read runs on this thread its warnings are collected, and fail it.
thread_local QStringList* collectedWarnings = nullptr;
QtMessageHandler previousHandler = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Qt's PNG reader passes libpng's warnings on as info, not as warnings.
    const bool imageInfo = type == QtInfoMsg && context.category && std::strcmp(context.category, "qt.gui.imageio") == 0;
    if (collectedWarnings && ((type != QtDebugMsg && type != QtInfoMsg) || imageInfo)) {
        collectedWarnings->append(message);
        return;
    }
    if (previousHandler) previousHandler(type, context, message);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

class TWarningsDuringRead {
public:
    TWarningsDuringRead() {
        static std::once_flag installed;
        std::call_once(installed, [] { previousHandler = qInstallMessageHandler(CollectWarnings); });
        collectedWarnings = &warnings_;
    }
    ~TWarningsDuringRead() { collectedWarnings = nullptr; }
    TWarningsDuringRead(const TWarningsDuringRead&) = delete;
    TWarningsDuringRead& operator=(const TWarningsDuringRead&) = delete;

    const QStringList& Warnings() const { return warnings_; }

private:
    QStringList warnings_;
};

// Why Qt's reader could not read a picture, in the program's words: Qt's
// own ("Unsupported image format") say nothing of what the file is.
QString QtReadFailure(const QImageReader& reader) {
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return QString::fromUtf8(kNoPictureReadHere);
    case QImageReader::InvalidDataError: return "the picture's data is damaged (" + reader.errorString() + ")";
    default: return reader.errorString();
    }
}

// The most bytes of a file that a row of the table checks, whole, before
// Qt reads it: 12 bytes a pixel of the largest picture, room for any X
// bitmap (an XPM of more than 12 characters a pixel is larger).
constexpr qint64 kMaxCheckedBytes = 12 * static_cast<qint64>(kMaxPicturePixels) + (1 << 20);

// Qt's readers decode what no row of the table decodes itself; a row's
// check (an X bitmap's missing bytes, which Qt leaves white; an XPM colour
// Qt cannot parse, which it paints black; an icon's directory at odds with
// its bitmap) runs first over the whole file.
TPixelSurface ReadWithQt(QIODevice& device, const QByteArray& hint, const TPictureFormat* format, const TDecodeLimits& limits) {
    QBuffer checked;
    if (format && format->check) {
        if (device.size() > kMaxCheckedBytes)
            throw TUserError(QString("a file of %1 bytes is larger than the largest picture").arg(device.size()).toStdString());
        checked.setData(device.readAll());
        format->check(BytesOf(checked.data()));
        checked.open(QIODevice::ReadOnly);
    }
    QImageReader reader(checked.isOpen() ? static_cast<QIODevice*>(&checked) : &device, hint);
    reader.setAutoTransform(true);  // as other viewers show it
    // Decoded at up to 8 bytes a pixel (16-bit channels with alpha).
    reader.setAllocationLimit(static_cast<int>(std::min<std::uint64_t>(limits.maxPixels, kMaxPicturePixels) * 8 / (1 << 20) + 1));
    QImage image;
    {
        // Asking the size may decode already (an icon's embedded PNG, say).
        const TWarningsDuringRead read;
        const QSize size = reader.size();  // from the header, when the format tells it
        if (size.isValid() && !size.isEmpty()) CheckSize(size, limits);  // no size: Qt's reader says why
        if (!reader.read(&image)) {
            // Nothing claimed the file, by its bytes or its name: it is no
            // picture at all, which a run over a folder may pass over.
            if (!format && reader.error() == QImageReader::UnsupportedFormatError)
                throw TNotAPicture(QtReadFailure(reader).toStdString());
            throw TUserError(QtReadFailure(reader).toStdString());
        }
        if (!read.Warnings().isEmpty())
            throw TUserError(("the picture's data is damaged (" + read.Warnings().first() + ")").toStdString());
    }
    CheckSize(image.size(), limits);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(image.height()));
    TPixelSurface picture = SurfaceFromImage(image);
    ReportDone(limits.progress, static_cast<std::uint64_t>(image.height()));
    return picture;
}

TPixelSurface ReadPictureFile(const QString& path, TWorkProgress* progress) {
    TRegularFile file(FileNameBytes(path).toStdString());
    const TPictureFormat* format = FormatOfFile(file, path);
    const TDecodeLimits limits{.maxPixels = kMaxPicturePixels, .progress = progress};
    if (format && format->decode) {
        TFileSource source(file.Descriptor(), file.Size());
        return format->decode(source, limits);
    }
    QFile device;
    const int descriptor = file.Release();
    if (!device.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw TUserError(device.errorString().toStdString());
    }
    return ReadWithQt(device, {}, format, limits);
}

TPixelSurface DecodePictureBytes(const QByteArray& bytes, const QByteArray& hint, std::uint64_t maxPixels) {
    const std::span<const std::uint8_t> all = BytesOf(bytes);
    const TPictureFormat* format = FormatOf(all.first(std::min(all.size(), kFormatHeadBytes)), hint.toStdString());
    const TDecodeLimits limits{.maxPixels = maxPixels};
    if (format && format->decode) {
        TMemorySource source(all);
        return format->decode(source, limits);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Bytes that a row recognises say what they are; a hint could only
    // send Qt to another reader.
    return ReadWithQt(buffer, format ? QByteArray() : hint, format, limits);
}

// A picture may be too large for the memory at hand: that is a reason like
// any other.
template <class TRead>
TPixelSurface SayingWhenMemoryRunsOut(TRead read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw TUserError("not enough memory to hold the picture");
    }
}

}  // namespace

TPixelSurface ReadPicture(const QString& path, TWorkProgress* progress) {
    if (progress) progress->ThrowIfCancelled();
    try {
        return SayingWhenMemoryRunsOut([&] { return ReadPictureFile(path, progress); });
    } catch (const TNotAPicture& e) {
        ThrowAsNamed(path, e);
    }
}

TPixelSurface DecodePicture(const QByteArray& bytes, const QByteArray& format, std::uint64_t maxPixels) {
    return SayingWhenMemoryRunsOut([&] { return DecodePictureBytes(bytes, format, maxPixels); });
}

TPixelSurface SurfaceFromImage(const QImage& image) {
    const bool alpha = image.hasAlphaChannel();
    const int width = image.width(), height = image.height();  // calls into Qt: asked once, not per pixel
    TPixelSurface picture = TPixelSurface::Unfilled(width, height);
    // Converted a strip at a time: the whole image is never copied.
    constexpr int kStripRows = 64;
    for (int top = 0; top < height; top += kStripRows) {
        const int rows = std::min(kStripRows, height - top);
        QImage strip(image.constScanLine(top), width, rows, image.bytesPerLine(), image.format());
        strip.setColorTable(image.colorTable());
        // 8 bits a channel, straight (not premultiplied) alpha.
        strip = strip.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        for (int r = 0; r < rows; ++r) {
            std::uint32_t* out = picture.MutableRowWords(top + r);
            std::memcpy(out, strip.constScanLine(r), static_cast<std::size_t>(width) * 4);
            if (alpha) CompositeRowOverWhite(out, width);
            else
                for (int x = 0; x < width; ++x) out[x] |= TPixelSurface::kOpaque;
        }
    }
    return picture;
}
