#include "files/file_replacement.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/picture/user_error.h"
#include "files/file_kind.h"
#include "files/file_name_bytes.h"
#include "files/saving_file_cleanup.h"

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
    // Root passes access(); a file that nobody may write is kept for root too.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) FailWith(EACCES);
    return info.st_mode & 07777;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    for (std::size_t left = bytes.size(); left > 0;) {
        const ssize_t written = write(fd, p, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;  // a regular file takes nothing only when full
            return false;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// NAME.saving-XXXX beside target, NAME cut short where the whole would be
// longer than a name may be: a name of 255 bytes is saved as well.
QByteArray TemporaryName(const QByteArray& target) {
    constexpr qsizetype kLongestName = 255 - 20;  // NAME_MAX, less ".saving-" and 7 letters
    const qsizetype name = target.lastIndexOf('/') + 1;
    return target.left(name + std::min(kLongestName, target.size() - name)) + ".saving-" +
           QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

QByteArray FolderOf(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
}

// Writes content to fd, sets its mode and flushes it to the disk; 0 or the
// error. What content throws passes.
int WriteWhole(int fd, const TFileContent& content, const std::optional<mode_t>& mode) {
    if (mode && fchmod(fd, *mode) != 0) return errno;
    content(fd);
    if (fsync(fd) != 0) return errno;  // some file systems only say they are full here
    return 0;
}

QByteArray SelfLink(int fd) { return "/proc/self/fd/" + QByteArray::number(fd); }

// Links the unnamed file fd in under a new NAME.saving-XXXX beside target,
// held for the signals; the name, or empty with errno.
QByteArray LinkUnderTemporaryName(int fd, const QByteArray& target, TSavingNameGuard& saving) {
    for (int attempt = 0;; ++attempt) {
        const QByteArray temporary = TemporaryName(target);
        saving.Hold(temporary);
        if (linkat(AT_FDCWD, SelfLink(fd).constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) == 0) return temporary;
        const int error = errno;
        saving.Forget();
        errno = error;
        if (error != EEXIST || attempt == 100) return {};
    }
}

// A new file in target's folder that nobody sees until it is whole: where
// the file system allows it, it has no name while written (O_TMPFILE), so
// that a save ended any way, even by SIGKILL, leaves nothing behind; else
// it is NAME.saving-XXXX, removed on failure and on a signal that ends the
// program. Whether an unnamed file can be linked in once written (that
// takes /proc) is asked before writing, so that the content is written
// once. Not copyable.
class TNewFile {
public:
    TNewFile(const QByteArray& target, bool unnamedFirst) : target_(target) {
        if (unnamedFirst) fd_ = open(FolderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0 && !UnnamedFilesLink(fd_)) {
            close(fd_);
            fd_ = -1;
        }
        for (int attempt = 0; fd_ < 0; ++attempt) {
            temporary_ = TemporaryName(target);
            saving_.Hold(temporary_);
            fd_ = open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // less the umask
            if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
                const int error = errno;
                saving_.Forget();
                temporary_.clear();
                FailWith(error);
            }
        }
    }
    ~TNewFile() {
        if (fd_ >= 0) close(fd_);
        if (!temporary_.isEmpty()) unlink(temporary_.constData());
    }
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    // Makes content its content, on the disk, with mode where given. What
    // content throws passes; the file then goes with this object.
    void Write(const TFileContent& content, const std::optional<mode_t>& mode) {
        int error = WriteWhole(fd_, content, mode);
        if (!temporary_.isEmpty()) {  // named: its descriptor is done with, and closing may report a failed write
            if (close(fd_) != 0 && !error) error = errno;
            fd_ = -1;
        }
        if (error) FailWith(error);
    }

    // Its name beside target, an unnamed file linked in as NAME.saving-XXXX
    // for it, to be renamed over target; Placed() once it is.
    QByteArray Named() {
        if (temporary_.isEmpty()) {
            temporary_ = LinkUnderTemporaryName(fd_, target_, saving_);
            if (temporary_.isEmpty()) FailWith(errno);
        }
        return temporary_;
    }
    void Placed() {
        temporary_.clear();
        saving_.Forget();
    }

    // Gives it the name name, where nothing is, not even a link: false if
    // something is. A link is made, never a plain rename, which would
    // replace what is there.
    bool LinkAs(const QByteArray& name) {
        if (temporary_.isEmpty()) return Made(linkat(AT_FDCWD, SelfLink(fd_).constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW));
        // A named file is then there twice: its temporary name goes with
        // this object.
        if (linkat(AT_FDCWD, temporary_.constData(), AT_FDCWD, name.constData(), 0) == 0) return true;
        if (errno != EPERM && errno != EOPNOTSUPP) return Made(-1);
        // A file system without hard links (FAT) may still move a file to
        // a name only where nothing is.
        if (renameat2(AT_FDCWD, temporary_.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0) {
            Placed();
            return true;
        }
        if (errno == EINVAL || errno == ENOSYS)
            throw TUserError("the file system here cannot add a file without the risk of replacing another");
        return Made(-1);
    }

private:
    // A call's result that gave the file a name: true, false if the name
    // is taken; throws on any other failure.
    static bool Made(int result) {
        if (result == 0) return true;
        if (errno != EEXIST) FailWith(errno);
        return false;
    }

    // Whether the unnamed file fd can be linked in once written: that takes
    // /proc, where its descriptor has a name. Asked before a byte is written,
    // so that the content is written once; and without making a file of
    // any name, which a SIGKILL would leave behind.
    static bool UnnamedFilesLink(int fd) {
        char target[PATH_MAX + 1];
        return readlink(SelfLink(fd).constData(), target, PATH_MAX) >= 0;
    }

    const QByteArray target_;
    TSavingNameGuard saving_;
    int fd_ = -1;
    QByteArray temporary_;  // its name while named; empty: unnamed, or in place
};

// The new name is a change of the folder: until the folder is on the disk
// too, a power cut can bring the old file back (or none) after the save was
// reported done. File systems that cannot sync a folder say EINVAL.
void SyncFolderOf(const QByteArray& name) {
    const int folder = open(FolderOf(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const int error = fsync(folder) == 0 ? 0 : errno;
    close(folder);
    if (error != 0 && error != EINVAL) FailWith(error);
}

}  // namespace

QString WriteFailureReason(int error) {
    if (error == ENOSPC) return "the disk is full";
    if (error == EDQUOT) return "the disk quota is used up";
    return QString::fromLocal8Bit(std::strerror(error));
}

void WriteAllTo(int fd, std::span<const std::uint8_t> bytes) {
    if (!WriteAll(fd, bytes)) FailWith(errno);
}

namespace {

TFileContent ContentOf(const QByteArray& bytes) {
    const std::span all(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    return [all](int fd) { WriteAllTo(fd, all); };
}

}  // namespace

void ReplaceFile(const QString& path, const QByteArray& bytes, bool unnamedFirst) { ReplaceFile(path, ContentOf(bytes), unnamedFirst); }

QString WriteNewFile(const QString& path, const QByteArray& bytes, const std::function<QString()>& nextName) {
    return WriteNewFile(path, ContentOf(bytes), nextName);
}

void ReplaceFile(const QString& path, const TFileContent& content, bool unnamedFirst) {
    const QByteArray name = FileNameBytes(path);
    const QByteArray target = FinalTarget(name);
    const bool throughLink = target != name;
    const std::optional<mode_t> oldMode = RegularFileMode(target, throughLink);

    TNewFile file(target, unnamedFirst);
    file.Write(content, oldMode);
    const QByteArray temporary = file.Named();
    RegularFileMode(target, throughLink);  // once more: the writing took a while
    if (rename(temporary.constData(), target.constData()) != 0) FailWith(errno);
    file.Placed();
    SyncFolderOf(target);
}

QString WriteNewFile(const QString& path, const TFileContent& content, const std::function<QString()>& nextName) {
    QString name = path;
    TNewFile file(FileNameBytes(name), true);
    file.Write(content, std::nullopt);
    while (!file.LinkAs(FileNameBytes(name))) {
        if (!nextName) FailWith(EEXIST);
        name = nextName();
    }
    SyncFolderOf(FileNameBytes(name));
    return name;
}
