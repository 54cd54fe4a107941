#include "window/work/page_read.h"

#include <QObject>
#include <algorithm>
#include <optional>

#include "core/picture/black_below.h"
#include "files/picture_file.h"
#include "files/picture_input.h"
#include "files/picture_pages.h"

TPageRead ReadPageForView(const QString& path, int page, int blackBelow, bool atStart, TWorkProgress& progress) {
    TPageRead read;
    if (atStart && path == "-") {
        read.picture = ReadNamedPicture(path, &progress);
    } else {
        TPicturePageWalk walk(path);
        const int pages = walk.PageCount();
        const int wanted = std::max(1, page == kLastPageOfFile ? pages : page);  // a document of no pages: its reason
        std::optional<TPageOfFile> found;
        for (int n = 0; n < wanted; ++n) {
            progress.ThrowIfCancelled();
            found = walk.Next();  // damage on the way is reported with its page
            // The file changed since its pages were counted.
            if (!found) throw TPageError(wanted, QObject::tr("the file has no such page now").toStdString());
        }
        read.picture = ReadPage(path, *found, &progress);
        read.page = wanted;
        read.pages = std::max(pages, wanted);
    }
    BlackenBelow(read.picture, blackBelow);
    read.reduced = TReducedCopies(read.picture.View(), &progress);
    progress.ThrowIfCancelled();
    return read;
}
