/*
 * Encodes the whole PNG in memory before ReplaceFile is called, so a failed encoding never touches
 * path.
 */
#include <stdexcept>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"
#include "files/save_writers.h"
#include "formats/png_encoder.h"

void WritePngFile(const TPixelSurface& picture, const QString& path) {
    std::vector<std::uint8_t> file;
    try {
        file = EncodePng(picture);
    } catch (const std::length_error& e) {
        throw TUserError(e.what());
    }
    // Wraps the bytes without copying them, so file must outlive this call.
    ReplaceFile(path, QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
}
