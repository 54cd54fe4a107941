#include "files/picture_writer.h"

#include <new>
#include <span>
#include <stdexcept>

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

// The file's content: picture encoded in format, written to fd as it is made
// where the format streams; quick: made for speed where the format can be.
TFileContent Content(const TPixelSurface& picture, const TSaveFormat& format, bool quick = false) {
    return [&picture, &format, quick](int fd) {
        try {
            const TWriteBytes write = [fd](std::span<const std::uint8_t> bytes) { WriteAllTo(fd, bytes); };
            if (quick && format.quickStream) {
                format.quickStream(picture, write);
                return;
            }
            if (format.stream) {
                format.stream(picture, write);
                return;
            }
            // As large as the picture's pixels for a bitmap: written from the
            // encoder's own bytes, not from a copy of them.
            write(format.encode(picture));
        } catch (const std::length_error& e) {
            throw TUserError(e.what());
        } catch (const std::bad_alloc&) {
            throw TUserError("not enough memory to write the picture");
        }
    };
}

}  // namespace

bool CanWritePicture(const QString& path) { return SaveFormatFor(path) != nullptr; }

void WritePicture(const TPixelSurface& picture, const QString& path) {
    ReplaceFile(path, Content(picture, FormatFor(path)));
}

QString WriteNewPicture(const TPixelSurface& picture, const QString& path, const std::function<QString()>& nextName) {
    return WriteNewFile(path, Content(picture, FormatFor(path), true), nextName);
}
