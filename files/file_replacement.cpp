#include "files/file_replacement.h"

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <span>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "core/picture/user_error.h"
#include "files/file_name_bytes.h"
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
    // Root passes access(); a file that nobody may write is kept for root too.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) FailWith(EACCES);
    return info.st_mode & 07777;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    for (std::size_t left = bytes.size(); left > 0;) {
        const ssize_t written = write(fd, p, static_cast<std::size_t>(left));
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

// The names of new files being written, for a signal that ends the program
// to remove: a slot is filled before its file is created and emptied once
// the file is renamed or removed.
struct TSavingName {
    std::atomic<bool> held{false};  // taken by a save
    std::atomic<bool> named{false};  // name holds a file's name
    char name[PATH_MAX + 1] = {};
};
TSavingName savingNames[16];

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::mutex handlersMutex;
int savesRunning = 0;  // under handlersMutex
struct sigaction previousActions[std::size(kEndingSignals)];

extern "C" void RemoveSavingFiles(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    for (TSavingName& slot : savingNames)
        if (slot.named.load()) unlink(slot.name);
    // Then the signal does what it did before: ends the program, or runs
    // the handler that was there.
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        if (kEndingSignals[i] != signal) continue;
        const struct sigaction& previous = previousActions[i];
        if (previous.sa_flags & SA_SIGINFO) {
            previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler == SIG_DFL) {
            sigaction(signal, &previous, nullptr);
            raise(signal);  // delivered once this handler returns
        } else if (previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
        }
    }
    errno = savedErrno;
}

// While a save runs, SIGINT, SIGTERM and SIGHUP first remove the new file
// that it is writing; a signal that was ignored stays ignored. Not copyable.
class TSavingNameGuard {
public:
    TSavingNameGuard() {
        for (TSavingName& slot : savingNames) {
            bool expected = false;
            if (slot.held.compare_exchange_strong(expected, true)) {
                slot_ = &slot;
                break;
            }
        }
        const std::lock_guard lock(handlersMutex);
        if (savesRunning++ > 0) return;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
            if (!(previousActions[i].sa_flags & SA_SIGINFO) && previousActions[i].sa_handler == SIG_IGN) continue;
            struct sigaction remove {};
            remove.sa_sigaction = RemoveSavingFiles;
            remove.sa_flags = SA_SIGINFO;
            sigemptyset(&remove.sa_mask);
            sigaction(kEndingSignals[i], &remove, nullptr);
        }
    }
    ~TSavingNameGuard() {
        Forget();
        if (slot_) slot_->held.store(false);
        const std::lock_guard lock(handlersMutex);
        if (--savesRunning > 0) return;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            struct sigaction current {};
            sigaction(kEndingSignals[i], nullptr, &current);
            if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == RemoveSavingFiles) sigaction(kEndingSignals[i], &previousActions[i], nullptr);
        }
    }
    TSavingNameGuard(const TSavingNameGuard&) = delete;
    TSavingNameGuard& operator=(const TSavingNameGuard&) = delete;

    // name is about to be created (fits in PATH_MAX, or open fails anyway).
    void Hold(const QByteArray& name) {
        if (!slot_ || name.size() > PATH_MAX) return;
        slot_->named.store(false);
        std::memcpy(slot_->name, name.constData(), static_cast<std::size_t>(name.size()));
        slot_->name[name.size()] = '\0';
        slot_->named.store(true);
    }
    void Forget() {
        if (slot_) slot_->named.store(false);
    }

private:
    TSavingName* slot_ = nullptr;  // none when all are taken: the file is then not removed
};

QByteArray TemporaryName(const QByteArray& target) {
    return target + ".saving-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

QByteArray FolderOf(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
}

// Writes fd's content with write, sets its mode and flushes it to the disk;
// 0 or the error. What write throws passes, fd left open.
int WriteWhole(int fd, const std::function<void(int)>& write, const std::optional<mode_t>& mode) {
    if (mode && fchmod(fd, *mode) != 0) return errno;
    write(fd);
    if (fsync(fd) != 0) return errno;  // some file systems only say they are full here
    return 0;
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

void ReplaceFile(const QString& path, const QByteArray& bytes, bool unnamedFirst) {
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    ReplaceFile(path, [all](int fd) { WriteAllTo(fd, all); }, unnamedFirst);
}

void ReplaceFile(const QString& path, const std::function<void(int fd)>& write, bool unnamedFirst) {
    const QByteArray name = FileNameBytes(path);
    const QByteArray target = FinalTarget(name);
    const bool throughLink = target != name;
    const std::optional<mode_t> oldMode = RegularFileMode(target, throughLink);

    TSavingNameGuard saving;
    QByteArray temporary;
    // Where the file system allows it the new file has no name until it is
    // whole: a save ended any way, even by SIGKILL, leaves nothing behind.
    int fd = unnamedFirst ? open(FolderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    if (fd >= 0) {
        int error = 0;
        try {
            error = WriteWhole(fd, write, oldMode);
        } catch (...) {
            close(fd);
            throw;
        }
        bool linked = false;
        for (int attempt = 0; !error && !linked; ++attempt) {
            temporary = TemporaryName(target);
            saving.Hold(temporary);
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            linked = linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) == 0;
            if (!linked && (errno != EEXIST || attempt == 100)) error = errno;
        }
        close(fd);
        if (!linked) saving.Forget();
        // Without /proc the unnamed file cannot be linked in: written again,
        // named.
        if (!linked && (error == ENOENT || error == EACCES || error == EPERM)) error = 0, fd = -1;
        else if (error) FailWith(error);
    }
    if (fd < 0) {
        for (int attempt = 0; fd < 0; ++attempt) {
            temporary = TemporaryName(target);
            saving.Hold(temporary);
            fd = open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // less the umask
            if (fd < 0 && (errno != EEXIST || attempt == 100)) {
                saving.Forget();
                FailWith(errno);
            }
        }
        int error = 0;
        try {
            error = WriteWhole(fd, write, oldMode);
        } catch (...) {
            close(fd);
            unlink(temporary.constData());
            throw;
        }
        if (close(fd) != 0 && !error) error = errno;
        if (error) {
            unlink(temporary.constData());
            FailWith(error);
        }
    }
    try {
        RegularFileMode(target, throughLink);  // once more: the writing took a while
    } catch (...) {
        unlink(temporary.constData());
        throw;
    }
    if (rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        unlink(temporary.constData());
        FailWith(error);
    }
    // The new name is a change of the folder: until the folder is on the
    // disk too, a power cut can bring the old file back after the save was
    // reported done. File systems that cannot sync a folder say EINVAL.
    const int folder = open(FolderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const int error = fsync(folder) == 0 ? 0 : errno;
        close(folder);
        if (error != 0 && error != EINVAL) FailWith(error);
    }
}
