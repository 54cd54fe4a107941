#include "cli/picture_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_descriptor.h"
#include "files/file_name_bytes.h"
#include "files/folder_names.h"
#include "files/picture_input.h"

namespace {

std::string ErrnoText() { return std::strerror(errno); }

QByteArray ReadAll(int fd) {
    return ReadAllUpTo(fd, kMaxListBytes, "more than " + std::to_string(kMaxListBytes) + " bytes, too long for a list of names");
}

bool CanList(const QByteArray& folder) { return access(folder.constData(), R_OK | X_OK) == 0; }

void AddBeneath(const QString& folder, QStringList& names) {
    // The names as bytes (Qt would make those that are no UTF-8 U+FFFD,
    // naming files that do not exist), in byte order.
    const std::vector<QByteArray> entries = SortedFolderNames(folder);
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const QByteArray& entry : entries) {
        const QString path = prefix + FileNameFromBytes(entry);
        const QByteArray bytes = FileNameBytes(path);
        struct stat link {}, target {};
        if (lstat(bytes.constData(), &link) != 0) {
            names.append(path);  // gone meanwhile: its reading says so
        } else if (S_ISLNK(link.st_mode)) {
            // A link to a folder is not followed; one to a file is taken,
            // a broken one too, so that its reading names it as a failure.
            if (stat(bytes.constData(), &target) != 0 || !S_ISDIR(target.st_mode)) names.append(path);
        } else if (S_ISDIR(link.st_mode)) {
            if (CanList(bytes)) AddBeneath(path, names);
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
        const QString decoded = FileNameFromBytes(name);
        names.append(decoded == "-" ? QStringLiteral("./-") : decoded);
    }
    return names;
}

QByteArray ReadList(const QString& file) {
    if (file == "-") return ReadAll(STDIN_FILENO);
    // Not blocking while opening: a FIFO with no writer would wait for one.
    const TFileDescriptor fd(open(FileNameBytes(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) throw TUserError(errno == ENOENT ? std::string("no such file") : ErrnoText());
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) throw TUserError(ErrnoText());
    if (S_ISDIR(info.st_mode)) throw TUserError("it is a folder, not a list of names");
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) throw TUserError("not a regular file, a pipe or a FIFO");
    // Blocking again, so that a writer that pauses does not end the list
    // early; a FIFO that nobody has opened for writing still reads as empty.
    if (S_ISFIFO(info.st_mode)) fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return ReadAll(fd.Get());
}

bool IsFolder(const QString& name) {
    struct stat info {};
    return stat(FileNameBytes(name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QStringList WithFoldersExpanded(const QStringList& names) {
    QStringList expanded;
    for (const QString& name : names) {
        // A folder named is searched even through a link: the user named it.
        if (name != "-" && IsFolder(name) && CanList(FileNameBytes(name))) AddBeneath(name, expanded);
        else expanded.append(name);
    }
    return expanded;
}

TPixelSurface ReadListedPicture(const QString& name, bool recursive) {
    try {
        return ReadNamedPicture(name);
    } catch (const TUserError& e) {
        if (name == "-" || !IsFolder(name)) throw;
        throw TUserError(recursive ? "it is a folder that cannot be listed"
                                   : std::string(e.what()) + " (--recursive searches the files beneath it)");
    }
}
