/*
 * Closes owned descriptors and reads a descriptor to its end into one buffer, bounded by a limit.
 */
#include "files/file_descriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/picture/user_error.h"
#include "formats/byte_source.h"

namespace {

[[noreturn]] void FailReading(int fd, int error) {
    // EBADF gets its own wording for standard input only; other failures keep the system's text.
    throw TUserError(error == EBADF && fd == STDIN_FILENO ? std::string("standard input is closed") : std::strerror(error));
}

}  // namespace

TFileDescriptor::~TFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

QByteArray ReadAllUpTo(int fd, std::int64_t limit, const std::string& tooLarge, QByteArray start) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) FailReading(fd, errno);
    const bool regular = S_ISREG(info.st_mode);
    if (regular && info.st_size > limit) throw TUserError(tooLarge);
    QByteArray bytes = std::move(start);
    qsizetype size = bytes.size();
    // The extra byte lets a 500-byte file end in one pass: 500 read into 501 leaves room, which
    // shows the end.
    qsizetype capacity = regular ? static_cast<qsizetype>(info.st_size) + 1 : std::max(size * 2, qsizetype{1} << 16);
    capacity = std::max(capacity, size + 1);
    bytes.resize(capacity);
    for (;;) {
        if (size == capacity) {
            if (capacity > limit) throw TUserError(tooLarge);
            // With a limit of 100000, a pipe's buffer goes from 65536 to 100001; if that fills
            // too, the input is too large.
            capacity = static_cast<qsizetype>(std::min<std::int64_t>(2 * static_cast<std::int64_t>(capacity), limit + 1));
            bytes.resize(capacity);
        }
        const ssize_t got = ReadDescriptor(fd, bytes.data() + size, static_cast<std::size_t>(capacity - size));
        if (got < 0) FailReading(fd, errno);
        size += got;
        if (size < capacity) break;  // the end, before the buffer's
    }
    // Still needed after the loop: a pipe's first 65536 bytes may already exceed a small limit
    // without filling the buffer.
    if (size > limit) throw TUserError(tooLarge);
    bytes.resize(size);
    bytes.squeeze();
    return bytes;
}
