// Feeds arbitrary bytes to the picture reader as a PNG file: the path from a
// file of any format to a surface (Qt's decoder, then conversion to 24-bit
// colour over white). Whatever it accepts must be a picture within the size
// limit; whatever it refuses must be refused with an exception, never a
// crash, an overread or an allocation past the limit.

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "ui/picture_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Qt reports every malformed file; thousands of lines a second say nothing here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const TPixelSurface picture = DecodePicture(bytes, "png");
        if (picture.Width() <= 0 || picture.Height() <= 0 ||
            static_cast<std::uint64_t>(picture.Width()) * static_cast<std::uint64_t>(picture.Height()) > kMaxPicturePixels)
            std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
