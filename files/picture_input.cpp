#include "files/picture_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "core/picture/user_error.h"
#include "formats/file_kind.h"

namespace {

std::string TooLarge(std::int64_t limit) {
    return "more than " + std::to_string(limit) + " bytes, larger than the largest picture";
}

}  // namespace

QByteArray ReadAllOf(int fd, std::int64_t limit) {
    if (isatty(fd)) throw TUserError("standard input is a terminal, not a picture");
    struct stat info {};
    if (fstat(fd, &info) != 0) throw TUserError(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw TUserError(NotReadableReason(info.st_mode));
    const bool regular = S_ISREG(info.st_mode);
    if (regular && info.st_size > limit) throw TUserError(TooLarge(limit));
    QByteArray bytes;
    try {
        // A file says its size; a pipe grows the buffer as bytes come, never
        // past the limit and one more byte that shows it was passed.
        qsizetype capacity = regular ? static_cast<qsizetype>(info.st_size) + 1 : qsizetype{1} << 16;
        bytes.resize(capacity);
        qsizetype size = 0;
        for (;;) {
            if (size == capacity) {
                if (capacity > limit) throw TUserError(TooLarge(limit));
                capacity = static_cast<qsizetype>(std::min<std::int64_t>(2 * static_cast<std::int64_t>(capacity), limit + 1));
                bytes.resize(capacity);
            }
            const ssize_t got = read(fd, bytes.data() + size, static_cast<std::size_t>(capacity - size));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw TUserError(errno == EBADF ? "standard input is closed" : std::strerror(errno));
            if (got == 0) break;
            size += got;
        }
        if (size > limit) throw TUserError(TooLarge(limit));
        if (size == 0) throw TUserError("standard input is empty");
        bytes.resize(size);
        bytes.squeeze();
    } catch (const std::bad_alloc&) {
        throw TUserError("not enough memory to hold the picture");
    }
    return bytes;
}

TPixelSurface ReadNamedPicture(const QString& name, TWorkProgress* progress) {
    if (name == "-") return DecodePicture(ReadAllOf(STDIN_FILENO, kMaxInputBytes));
    return ReadPicture(name, progress);
}
