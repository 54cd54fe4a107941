#include "files/file_replacement.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/picture/user_error.h"
#include "formats/file_kind.h"

namespace {

[[noreturn]] void FailWith(int error) { throw TUserError(WriteFailureReason(error).toStdString()); }

// Follows path's links to the name of the file they end at, which need not
// exist (a link to a file yet to be written). Fails on a loop.
QByteArray FinalTarget(QByteArray path) {
    for (int links = 0; links < 40; ++links) {  // the kernel's own limit
        struct stat info;
        if (lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        QByteArray target(info.st_size > 0 ? info.st_size + 1 : PATH_MAX, '\0');
        const ssize_t length = readlink(path.constData(), target.data(), static_cast<std::size_t>(target.size()));
        if (length < 0) FailWith(errno);
        target.truncate(length);
        if (target.startsWith('/')) {
            path = target;
        } else {
            const qsizetype slash = path.lastIndexOf('/');
            path = slash < 0 ? target : path.left(slash + 1) + target;
        }
    }
    throw TUserError("the links lead round in a loop, or through too many others");
}

// The mode of the regular file at path, or nothing if there is no file.
std::optional<mode_t> RegularFileMode(const QByteArray& path, bool throughLink) {
    struct stat info;
    if (stat(path.constData(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        FailWith(errno);
    }
    if (!S_ISREG(info.st_mode))
        throw TUserError(std::string("not a regular file: ") + (throughLink ? "the link leads to " : "it is ") +
                         FileKind(info.st_mode) + ", left as it is");
    if (access(path.constData(), W_OK) != 0) FailWith(errno);  // a file kept read-only stays so
    return info.st_mode & 07777;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    for (qsizetype left = bytes.size(); left > 0;) {
        const ssize_t written = write(fd, p, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;  // a regular file takes nothing only when full
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

}  // namespace

QString WriteFailureReason(int error) {
    if (error == ENOSPC) return "the disk is full";
    if (error == EDQUOT) return "the disk quota is used up";
    return QString::fromLocal8Bit(std::strerror(error));
}

void ReplaceFile(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray target = FinalTarget(name);
    const bool throughLink = target != name;
    const std::optional<mode_t> oldMode = RegularFileMode(target, throughLink);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = target + ".saving-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // less the umask
        if (fd < 0 && (errno != EEXIST || attempt == 100)) FailWith(errno);
    }
    int error = 0;
    if (oldMode && fchmod(fd, *oldMode) != 0) error = errno;
    if (!error && !WriteAll(fd, bytes)) error = errno;
    if (!error && fsync(fd) != 0) error = errno;  // some file systems only say they are full here
    if (close(fd) != 0 && !error) error = errno;
    if (error) {
        unlink(temporary.constData());
        FailWith(error);
    }
    try {
        RegularFileMode(target, throughLink);  // once more: the writing took a while
    } catch (...) {
        unlink(temporary.constData());
        throw;
    }
    if (rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
        unlink(temporary.constData());
        FailWith(error);
    }
}
