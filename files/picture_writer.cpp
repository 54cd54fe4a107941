#include "files/picture_writer.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"
#include "files/save_formats.h"

bool CanWritePicture(const QString& path) { return SaveFormatFor(path) != nullptr; }

namespace {

// picture in the save format of path's extension, as a file's bytes.
std::vector<std::uint8_t> Encoded(const TPixelSurface& picture, const QString& path) {
    const TSaveFormat* format = SaveFormatFor(path);
    if (!format)
        throw TUserError(QString("pictures are saved as %1 only: other formats may change pixels, and what a search finds")
                             .arg(SaveSuffixList())
                             .toStdString());
    try {
        return format->encode(picture);
    } catch (const std::length_error& e) {
        throw TUserError(e.what());
    }
}

// The encoder's own bytes, not a copy of them: as large as the picture's
// pixels for a bitmap.
QByteArray Bytes(const std::vector<std::uint8_t>& file) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

}  // namespace

void WritePicture(const TPixelSurface& picture, const QString& path) try {
    ReplaceFile(path, Bytes(Encoded(picture, path)));
} catch (const std::bad_alloc&) {
    throw TUserError("not enough memory to write the picture");
}

QString WriteNewPicture(const TPixelSurface& picture, const QString& path, const std::function<QString()>& nextName) try {
    return WriteNewFile(path, Bytes(Encoded(picture, path)), nextName);
} catch (const std::bad_alloc&) {
    throw TUserError("not enough memory to write the picture");
}
