#include <stdexcept>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"
#include "files/save_writers.h"
#include "formats/bitmap_codec.h"

void WriteBitmapFile(const TPixelSurface& picture, const QString& path) {
    std::vector<std::uint8_t> file;
    try {
        file = EncodeBitmap(picture);
    } catch (const std::length_error& e) {
        throw TUserError(e.what());
    }
    // The file is as large as the picture's pixels: written from the
    // encoder's own bytes, not from a copy of them.
    ReplaceFile(path, QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
}
