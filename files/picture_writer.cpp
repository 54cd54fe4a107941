#include "files/picture_writer.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"
#include "files/save_formats.h"

bool CanWritePicture(const QString& path) { return SaveFormatFor(path) != nullptr; }

void WritePicture(const TPixelSurface& picture, const QString& path) try {
    const TSaveFormat* format = SaveFormatFor(path);
    if (!format)
        throw TUserError(QString("pictures are saved as %1 only: other formats may change pixels, and what a search finds")
                             .arg(SaveSuffixList())
                             .toStdString());
    std::vector<std::uint8_t> file;
    try {
        file = format->encode(picture);
    } catch (const std::length_error& e) {
        throw TUserError(e.what());
    }
    // As large as the picture's pixels for a bitmap: written from the
    // encoder's own bytes, not from a copy of them.
    ReplaceFile(path, QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
} catch (const std::bad_alloc&) {
    throw TUserError("not enough memory to write the picture");
}
