#include "window/folder_pictures.h"

#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <utility>
#include <vector>

#include "files/file_name_bytes.h"
#include "core/picture/user_error.h"
#include "files/folder_names.h"

namespace {

// Byte order, not the locale's: the same folder gives the same order on
// every machine, and the order in which the command line takes it.
QByteArray SortKey(const QString& name) { return FileNameBytes(name); }

}  // namespace

QStringList PicturesInFolder(const QString& folder, const QStringList& patterns) {
    // The folder's own names, every byte kept: QDir would make a name that
    // is no UTF-8 U+FFFD, a file that cannot be opened.
    std::vector<QRegularExpression> matchers;
    for (const QString& pattern : patterns)
        matchers.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption);
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    std::vector<QByteArray> names;
    try {
        names = SortedFolderNames(folder);
    } catch (const TUserError&) {
        return {};  // a folder that cannot be listed shows no pictures
    }
    QStringList found;
    for (const QByteArray& bytes : names) {
        if (bytes.startsWith('.')) continue;  // hidden
        const QString name = FileNameFromBytes(bytes);
        // Matched as Qt decodes it: a byte held as a lone surrogate is no
        // valid text to a regular expression, which then matches nothing.
        const QString text = QFile::decodeName(bytes);
        if (std::none_of(matchers.begin(), matchers.end(), [&](const QRegularExpression& m) { return m.match(text).hasMatch(); }))
            continue;
        // Files and links to files: a FIFO, a device, a socket or a link to
        // nothing has nothing to show.
        struct stat info;
        if (stat(FileNameBytes(prefix + name).constData(), &info) == 0 && S_ISREG(info.st_mode)) found << name;
    }
    return found;
}

QString NameBeside(const QStringList& names, const QString& current, bool forward, const QSet<QString>& skip) {
    const QByteArray here = SortKey(current);
    if (forward) {
        for (const QString& name : names)
            if (SortKey(name) > here && !skip.contains(name)) return name;
        return {};
    }
    for (auto name = names.crbegin(); name != names.crend(); ++name)
        if (SortKey(*name) < here && !skip.contains(*name)) return *name;
    return {};
}
