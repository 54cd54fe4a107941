#include "cli/marked_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "core/picture/outline.h"
#include "core/search/square_size.h"
#include "files/picture_writer.h"

std::vector<TMarkedPage> MarkedPages(const QString& folder, const QStringList& names) {
    const QDir dir(folder);
    std::vector<TMarkedPage> pages;
    pages.reserve(static_cast<std::size_t>(names.size()));
    QSet<QString> taken;
    for (const QString& name : names) {
        QString base = name == "-" ? QStringLiteral("stdin") : QFileInfo(name).completeBaseName();
        if (base.isEmpty()) base = QFileInfo(name).fileName();  // ".png": a name that is all extension
        QString file = base + ".png";
        for (int n = 2; taken.contains(file); ++n) file = QString("%1-%2.png").arg(base).arg(n);
        taken.insert(file);
        pages.push_back({dir.filePath(file), dir.filePath(base + ".png")});
    }
    return pages;
}

void WriteMarkedPage(TPixelSurface& picture, const std::vector<TCorner>& squares, const QString& path) {
    OutlineSquares(picture, squares, kSquareSize);
    WritePicture(picture, path);
}
