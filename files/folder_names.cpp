#include "files/folder_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>

#include "files/file_name_bytes.h"

QStringList FolderNames(const QString& folder) {
    QStringList names;
    DIR* dir = opendir(FileNameBytes(folder).constData());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << FileNameFromBytes(name);
    }
    closedir(dir);
    return names;
}

std::vector<QByteArray> SortedFolderNames(const QString& folder) {
    std::vector<QByteArray> names;
    for (const QString& name : FolderNames(folder)) names.push_back(FileNameBytes(name));
    std::sort(names.begin(), names.end());
    return names;
}

QString FileOnDisk(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = path.mid(slash + 1);
    struct stat info;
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
