/*
 * Tells an open file's format from its first bytes and its path's suffix.
 */
#include "files/format_of_file.h"

#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "core/picture/user_error.h"
#include "formats/byte_source.h"

const TPictureFormat* FormatOfFile(const TRegularFile& file, const QString& path) {
    std::uint8_t head[kFormatHeadBytes] = {};
    const ssize_t got = ReadDescriptor(file.Descriptor(), head, sizeof head, 0);
    if (got < 0) throw TUserError(std::strerror(errno));
    // Passes only the bytes read: a 3-byte file gives 3, without the zeros after.
    return FormatOf({head, static_cast<std::size_t>(got)}, QFileInfo(path).suffix().toStdString());
}
