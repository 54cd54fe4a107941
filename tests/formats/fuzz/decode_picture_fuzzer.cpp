// Feeds arbitrary bytes to the picture reader: the whole way from a file's
// bytes to a surface, told apart by content, and for what none of the
// program's decoders takes, Qt's readers (any warning refusing the read),
// then conversion to 24-bit colour over white.

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>

#include "tests/formats/fuzz/decode_fuzz.h"
#include "files/picture_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Qt reports every malformed file; thousands of lines a second say nothing here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckDecoding([&] { return DecodePicture(bytes, {}, kFuzzMaxPixels); });
    return 0;
}
