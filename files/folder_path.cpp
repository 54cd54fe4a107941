#include "files/folder_path.h"

#include <sys/stat.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>

#include "files/file_kind.h"
#include "files/file_name_bytes.h"

namespace {

TFolderFailure Failure(const QByteArray& name, std::string reason) { return {FileNameFromBytes(name), std::move(reason)}; }

// Makes the one folder name, whose parent is a folder, unless a folder (or
// a link to one) is there already.
std::optional<TFolderFailure> MakeFolder(const QByteArray& name) {
    struct stat info {};
    if (stat(name.constData(), &info) != 0) {
        if (errno != ENOENT) return Failure(name, std::strerror(errno));
        if (mkdir(name.constData(), 0777) == 0) return std::nullopt;
        if (errno != EEXIST) return Failure(name, std::strerror(errno));
        // Made meanwhile by someone else, or a link that leads nowhere.
        if (stat(name.constData(), &info) != 0) {
            const int error = errno;
            struct stat link {};
            if (lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)) return Failure(name, "it is a link that leads nowhere");
            return Failure(name, std::strerror(error));
        }
    }
    if (S_ISDIR(info.st_mode)) return std::nullopt;
    return Failure(name, std::string("it is ") + (S_ISREG(info.st_mode) ? "a file" : FileKind(info.st_mode)) + ", not a folder");
}

}  // namespace

std::optional<TFolderFailure> MakeFolderPath(const QString& path) {
    const QByteArray bytes = FileNameBytes(path);
    // Each name on the way ends at a slash or at the end: "a", "a/b", "a/b/c".
    for (qsizetype end = 1; end <= bytes.size(); ++end) {
        if (end < bytes.size() && bytes[end] != '/') continue;
        if (bytes[end - 1] == '/') continue;  // the root, or a slash repeated
        if (std::optional<TFolderFailure> failure = MakeFolder(bytes.left(end))) return failure;
    }
    return std::nullopt;
}
