#include "window/folder_pictures.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Byte order, not the locale's: the same folder gives the same order on
// every machine, and the order in which the command line takes it.
QByteArray SortKey(const QString& name) { return QFile::encodeName(name); }

}  // namespace

QStringList PicturesInFolder(const QString& folder, const QStringList& patterns) {
    // Without QDir::System a FIFO, a device, a socket or a link to nothing is
    // not listed; without QDir::Hidden neither are hidden files. Matching
    // is in any letter case unless QDir::CaseSensitive is asked for.
    const QStringList found = QDir(folder).entryList(patterns, QDir::Files, QDir::Unsorted);
    std::vector<std::pair<QByteArray, QString>> sorted;
    sorted.reserve(static_cast<std::size_t>(found.size()));
    for (const QString& name : found) sorted.emplace_back(SortKey(name), name);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names;
    names.reserve(found.size());
    for (const auto& entry : sorted) names << entry.second;
    return names;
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
