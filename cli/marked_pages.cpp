#include "cli/marked_pages.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/picture/outline.h"
#include "core/search/square_size.h"
#include "files/file_name_bytes.h"
#include "files/picture_writer.h"

namespace {

// Whether anything is at path itself, a link not followed: a link that leads
// nowhere counts. A name that cannot be looked up (too long, a folder not
// searchable) counts as free: writing it then says why it cannot be.
bool SomethingIsAt(const QString& path) {
    struct stat info;
    return lstat(FileNameBytes(path).constData(), &info) == 0;
}

}  // namespace

TMarkedPages::TMarkedPages(const QString& folder, const QStringList& names) : folder_(folder) {
    fileBases_.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        QString base = name == "-" ? QStringLiteral("stdin") : QFileInfo(name).completeBaseName();
        if (base.isEmpty()) base = QFileInfo(name).fileName();  // ".png": a name that is all extension
        fileBases_.push_back(base);
    }
}

TMarkedPage TMarkedPages::Plan(qsizetype file, int page) {
    QString base = fileBases_[static_cast<std::size_t>(file)];
    if (page > 0) base += QString("-page%1").arg(page);
    const std::lock_guard lock(mutex_);
    TMarkedPage planned;
    planned.wanted = QDir(folder_).filePath(base + ".png");
    planned.renamed = taken_.contains(base + ".png")   ? TMarkedPage::kByAnotherPicture
                      : SomethingIsAt(planned.wanted) ? TMarkedPage::kBeingThere
                                                      : TMarkedPage::kNot;
    planned.path = FreeName(base);
    planned.base = base;
    return planned;
}

QString TMarkedPages::FreeName(const QString& base) {
    const QDir dir(folder_);
    QString file = base + ".png";
    if (taken_.contains(file) || SomethingIsAt(dir.filePath(file))) {
        int& number = nextNumber_[base];
        number = std::max(number, 2);
        do {
            file = QString("%1-%2.png").arg(base).arg(number++);
        } while (taken_.contains(file) || SomethingIsAt(dir.filePath(file)));
    }
    taken_.insert(file);
    return dir.filePath(file);
}

TPixelSurface CopyOfPicture(const TPixelView& picture) {
    TPixelSurface copy = TPixelSurface::Unfilled(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        std::copy_n(picture.RowWords(y), picture.Width(), copy.MutableRowWords(y));
    return copy;
}

TMarkedPage TMarkedPages::Write(const TMarkedPage& planned, TPixelSurface& picture, const std::vector<TCorner>& squares,
                                TPixelSurface* asRead) {
    // Rings first: the frames after them put back every square a ring crossed.
    RingSquares(picture, squares, kSquareSize);
    OutlineSquares(picture, squares, kSquareSize);
    if (asRead) TakeOutlines(*asRead, picture.View());
    TMarkedPage page = planned;
    page.path = WriteNewPicture(asRead ? *asRead : picture, page.path, [&] {
        const std::lock_guard lock(mutex_);
        return FreeName(planned.base);
    });
    if (page.path != planned.path) {  // something took the name planned meanwhile
        page.wanted = planned.path;
        page.renamed = TMarkedPage::kBeingThere;
    }
    return page;
}
