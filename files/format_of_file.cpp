#include "files/format_of_file.h"

#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "core/picture/user_error.h"

const TPictureFormat* FormatOfFile(const TRegularFile& file, const QString& path) {
    std::uint8_t head[kFormatHeadBytes] = {};
    ssize_t got = 0;
    do got = ::pread(file.Descriptor(), head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0) throw TUserError(std::strerror(errno));
    return FormatOf({head, static_cast<std::size_t>(got)}, QFileInfo(path).suffix().toStdString());
}
