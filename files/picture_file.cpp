#include "files/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include "core/picture/over_white.h"
#include "formats/byte_source.h"
#include "formats/netpbm_check.h"
#include "formats/picture_decoder.h"
#include "formats/regular_file.h"
#include "formats/xbm_check.h"

namespace {

[[noreturn]] void Fail(const QString& reason) { throw std::runtime_error(reason.toStdString()); }

void CheckPixelCount(QSize size, std::uint64_t maxPixels) {
    if (static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > maxPixels)
        Fail(QString("%1 x %2 is more than the largest picture, %3 pixels").arg(size.width()).arg(size.height()).arg(maxPixels));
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

// The most bytes of a PBM, PGM, PPM or X bitmap file that are checked before
// Qt reads it: the largest picture in plain text, three samples of "255 " a pixel.
constexpr qint64 kMaxTextPictureBytes = 12 * static_cast<qint64>(kMaxPicturePixels) + (1 << 20);

TPixelSurface ReadWithQt(QIODevice& device, const QByteArray& format, const TDecodeLimits& limits) {
    // Qt's readers let a PBM, PGM or PPM sample above the file's largest
    // value wrap round to another colour, and leave what an X bitmap lacks
    // white: those files are checked, whole, first.
    const QByteArray head = device.peek(64);
    const std::span<const std::uint8_t> headBytes(reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size()));
    const bool netpbm = LooksLikeNetpbm(headBytes), xbm = LooksLikeXbm(headBytes);
    QBuffer checked;
    if (netpbm || xbm) {
        if (device.size() > kMaxTextPictureBytes) Fail(QString("a file of %1 bytes is larger than the largest picture").arg(device.size()));
        checked.setData(device.readAll());
        const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(checked.data().constData()), static_cast<std::size_t>(checked.data().size()));
        if (netpbm) CheckNetpbmSamples(all);
        else CheckXbmData(all);
        checked.open(QIODevice::ReadOnly);
    }
    QImageReader reader(checked.isOpen() ? static_cast<QIODevice*>(&checked) : &device, format);
    reader.setAutoTransform(true);  // as other viewers show it
    // Decoded at up to 8 bytes a pixel (16-bit channels with alpha).
    reader.setAllocationLimit(static_cast<int>(std::min<std::uint64_t>(limits.maxPixels, kMaxPicturePixels) * 8 / (1 << 20) + 1));
    QImage image;
    {
        // Asking the size may decode already (an icon's embedded PNG, say).
        const TWarningsDuringRead read;
        const QSize size = reader.size();  // from the header, when the format tells it
        if (size.isValid()) CheckPixelCount(size, limits.maxPixels);
        if (!reader.read(&image)) Fail(reader.errorString());
        if (!read.Warnings().isEmpty()) Fail("the picture's data is damaged (" + read.Warnings().first() + ")");
    }
    CheckPixelCount(image.size(), limits.maxPixels);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(image.height()));
    TPixelSurface picture = SurfaceFromImage(image);
    ReportDone(limits.progress, static_cast<std::uint64_t>(image.height()));
    return picture;
}

TPixelSurface ReadPictureFile(const QString& path, TWorkProgress* progress) {
    TRegularFile file(QFile::encodeName(path).toStdString());
    std::uint8_t head[16] = {};
    ssize_t got = 0;
    do got = ::pread(file.Descriptor(), head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0) Fail(QString::fromLocal8Bit(std::strerror(errno)));
    TPictureFormat format = FormatOfHead({head, static_cast<std::size_t>(got)});
    // A file named as a bitmap that is no other picture gets the bitmap's reason.
    if (format == TPictureFormat::Other && QFileInfo(path).suffix().compare("bmp", Qt::CaseInsensitive) == 0)
        format = TPictureFormat::Bitmap;
    const TDecodeLimits limits{.maxPixels = kMaxPicturePixels, .progress = progress};
    if (format != TPictureFormat::Other) {
        TFileSource source(file.Descriptor(), file.Size());
        return DecodePictureFrom(source, format, limits);
    }
    QFile device;
    const int descriptor = file.Release();
    if (!device.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        Fail(device.errorString());
    }
    return ReadWithQt(device, {}, limits);
}

TPixelSurface DecodePictureBytes(const QByteArray& bytes, const QByteArray& format, std::uint64_t maxPixels) {
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    TPictureFormat kind = FormatOfHead(all.first(std::min<std::size_t>(all.size(), 16)));
    if (kind == TPictureFormat::Other && format == "bmp") kind = TPictureFormat::Bitmap;
    const TDecodeLimits limits{.maxPixels = maxPixels};
    if (kind != TPictureFormat::Other) {
        TMemorySource source(all);
        return DecodePictureFrom(source, kind, limits);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadWithQt(buffer, format, limits);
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
    return SayingWhenMemoryRunsOut([&] { return ReadPictureFile(path, progress); });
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
