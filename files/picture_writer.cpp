#include "files/picture_writer.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"
#include "files/save_formats.h"

namespace {

const TSaveFormat& FormatFor(const QString& path) {
    const TSaveFormat* format = SaveFormatFor(path);
    if (!format)
        throw TUserError(QString("pictures are saved as %1 only: other formats may change pixels, and what a search finds")
                             .arg(SaveSuffixList())
                             .toStdString());
    return *format;
}

void Write(const TPixelSurface& picture, const TSaveFormat& format, int fd) try {
    try {
        const TWriteBytes write = [fd](std::span<const std::uint8_t> bytes) { WriteAllTo(fd, bytes); };
        if (format.stream) {
            format.stream(picture, write);
            return;
        }
        // As large as the picture's pixels for a bitmap: written from the
        // encoder's own bytes, not from a copy of them.
        write(format.encode(picture));
    } catch (const std::length_error& e) {
        throw TUserError(e.what());
    }
} catch (const std::bad_alloc&) {
    throw TUserError("not enough memory to write the picture");
}

}  // namespace

bool CanWritePicture(const QString& path) { return SaveFormatFor(path) != nullptr; }

void WritePicture(const TPixelSurface& picture, const QString& path) {
    const TSaveFormat& format = FormatFor(path);
    ReplaceFile(path, [&](int fd) { Write(picture, format, fd); });
}

void WritePictureTo(const TPixelSurface& picture, const QString& path, int fd) { Write(picture, FormatFor(path), fd); }
