#include "files/picture_writer.h"

#include <new>

#include "core/picture/user_error.h"
#include "files/save_formats.h"

bool CanWritePicture(const QString& path) { return SaveFormatFor(path) != nullptr; }

void WritePicture(const TPixelSurface& picture, const QString& path) try {
    const TSaveFormat* format = SaveFormatFor(path);
    if (!format)
        throw TUserError(QString("pictures are saved as %1 only: other formats may change pixels, and what a search finds")
                             .arg(SaveSuffixList())
                             .toStdString());
    format->write(picture, path);
} catch (const std::bad_alloc&) {
    throw TUserError("not enough memory to write the picture");
}
