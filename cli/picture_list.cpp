#include "cli/picture_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture/user_error.h"
#include "files/picture_input.h"

namespace {

// Closes a descriptor this file opened, on every way out.
class TOwnedFd {
public:
    explicit TOwnedFd(int fd) : fd_(fd) {}
    ~TOwnedFd() {
        if (fd_ >= 0) close(fd_);
    }
    TOwnedFd(const TOwnedFd&) = delete;
    TOwnedFd& operator=(const TOwnedFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::string ErrnoText() { return std::strerror(errno); }

QByteArray ReadAll(int fd) {
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw TUserError(ErrnoText());
        if (got == 0) break;
        if (bytes.size() + got > kMaxListBytes)
            throw TUserError("more than " + std::to_string(kMaxListBytes) + " bytes, too long for a list of names");
        bytes.append(buffer, got);
    }
    return bytes;
}

void AddBeneath(const QString& folder, QStringList& names) {
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                    QDir::Unsorted);
    // Byte order, not the locale's: the same tree gives the same order on every machine.
    std::vector<std::pair<QByteArray, QFileInfo>> sorted;
    sorted.reserve(static_cast<std::size_t>(entries.size()));
    for (const QFileInfo& entry : entries) sorted.emplace_back(QFile::encodeName(entry.fileName()), entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, entry] : sorted) {
        const QString path = dir.filePath(entry.fileName());
        if (entry.isSymLink()) {
            if (!entry.isDir()) names.append(path);  // a link to a folder is not followed
        } else if (entry.isDir()) {
            if (entry.isReadable() && entry.isExecutable()) AddBeneath(path, names);
            else names.append(path);  // its reading says it is a folder that cannot be listed
        } else {
            names.append(path);  // reading refuses what is not a regular file, FIFOs included, without waiting
        }
    }
}

}  // namespace

QStringList NamesInList(const QByteArray& bytes, bool nul) {
    const char end = nul ? '\0' : '\n';
    if (!nul && bytes.contains('\0')) throw TUserError("it holds a NUL byte: a list of names ended by NUL needs --null");
    QStringList names;
    for (const QByteArray& name : bytes.split(end)) {
        if (name.isEmpty()) continue;
        const QString decoded = QFile::decodeName(name);
        names.append(decoded == "-" ? QStringLiteral("./-") : decoded);
    }
    return names;
}

QByteArray ReadList(const QString& file) {
    if (file == "-") return ReadAll(STDIN_FILENO);
    // Not blocking while opening: a FIFO with no writer would wait for one.
    const TOwnedFd fd(open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) throw TUserError(errno == ENOENT ? std::string("no such file") : ErrnoText());
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) throw TUserError(ErrnoText());
    if (S_ISDIR(info.st_mode)) throw TUserError("it is a folder, not a list of names");
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) throw TUserError("not a regular file, a pipe or a FIFO");
    if (S_ISREG(info.st_mode) && info.st_size > kMaxListBytes)
        throw TUserError("more than " + std::to_string(kMaxListBytes) + " bytes, too long for a list of names");
    // Blocking again, so that a writer that pauses does not end the list
    // early; a FIFO that nobody has opened for writing still reads as empty.
    if (S_ISFIFO(info.st_mode)) fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return ReadAll(fd.Get());
}

QStringList WithFoldersExpanded(const QStringList& names) {
    QStringList expanded;
    for (const QString& name : names) {
        const QFileInfo info(name);
        // A folder named is searched even through a link: the user named it.
        if (name != "-" && info.isDir() && info.isReadable() && info.isExecutable()) AddBeneath(name, expanded);
        else expanded.append(name);
    }
    return expanded;
}

TPixelSurface ReadListedPicture(const QString& name, bool recursive) {
    try {
        return ReadNamedPicture(name);
    } catch (const TUserError& e) {
        if (name == "-" || !QFileInfo(name).isDir()) throw;
        throw TUserError(recursive ? "it is a folder that cannot be listed"
                                   : std::string(e.what()) + " (--recursive searches the files beneath it)");
    }
}
