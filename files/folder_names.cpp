/*
 * Lists folders with readdir, so that names keep their exact bytes, held in QStrings.
 * ListedFolderNames does the reading and throws on failure; FolderNames turns that into an empty
 * list, and SortedFolderNames goes back to bytes to sort. FileOnDisk searches such a list for the
 * real name behind a decoded one.
 */
#include "files/folder_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/picture/user_error.h"
#include "files/file_name_bytes.h"

QStringList FolderNames(const QString& folder) {
    try {
        return ListedFolderNames(folder);
    } catch (const TUserError&) {
        return {};
    }
}

QStringList ListedFolderNames(const QString& folder) {
    DIR* dir = opendir(FileNameBytes(folder).constData());
    if (!dir) throw TUserError(std::strerror(errno));
    QStringList names;
    for (;;) {
        errno = 0;  // readdir's end and its failure differ only by errno
        const dirent* entry = readdir(dir);
        if (!entry) break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << FileNameFromBytes(name);
    }
    // Kept before closedir, which may change errno. After a failure the names read so far are
    // dropped, so a partial list never passes for a whole one.
    const int error = errno;
    closedir(dir);
    if (error != 0) throw TUserError(std::strerror(error));
    return names;
}

std::vector<QByteArray> SortedFolderNames(const QString& folder) {
    std::vector<QByteArray> names;
    for (const QString& name : ListedFolderNames(folder)) names.push_back(FileNameBytes(name));
    std::sort(names.begin(), names.end());
    return names;
}

QString FileOnDisk(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = path.mid(slash + 1);
    struct stat info;
    // A name that truly contains U+FFFD is found by lstat, even as a dangling link, and needs no
    // search.
    if (!name.contains(QChar::ReplacementCharacter) || lstat(FileNameBytes(path).constData(), &info) == 0) return path;
    const QString folder = slash < 0 ? QString(".") : slash == 0 ? QString("/") : path.left(slash);
    QString match;
    for (const QString& entry : FolderNames(folder)) {
        if (QFile::decodeName(FileNameBytes(entry)) != name) continue;
        if (!match.isEmpty()) return path;  // two names look the same: neither is chosen
        match = entry;
    }
    return match.isEmpty() ? path : path.left(slash + 1) + match;
}
