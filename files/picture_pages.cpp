#include "files/picture_pages.h"

#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <new>
#include <utility>

#include "core/picture/user_error.h"
#include "files/document_formats.h"
#include "files/file_name_bytes.h"
#include "files/format_of_file.h"
#include "files/not_a_picture.h"
#include "files/picture_file.h"
#include "files/picture_names.h"
#include "formats/byte_source.h"

namespace {

TRegularFile OpenPictureFile(const QString& path) try {
    return TRegularFile(FileNameBytes(path).toStdString());
} catch (const TNotAPicture& e) {
    ThrowAsNamed(path, e);
}

// Whether one of Qt's readers recognises what file holds, by its first bytes.
bool QtRecognises(const TRegularFile& file) {
    QFile device;
    const int descriptor = ::dup(file.Descriptor());
    if (descriptor < 0) return true;  // unknown: the read says what it is
    if (!device.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return true;
    }
    return !QImageReader::imageFormat(&device).isEmpty();
}

}  // namespace

TPicturePageWalk::TPicturePageWalk(const QString& path) : file_(OpenPictureFile(path)) {
    const TPictureFormat* format = FormatOfFile(file_, path);
    document_ = DocumentFormatOf(format);
    // Told before any page is handed out when nothing would read the file,
    // so that a run plans nothing (a marked page's name) for it.
    if (!document_ && !format && !NamedAsPicture(path) && !QtRecognises(file_)) throw TNotAPicture(kNoPictureReadHere);
    if (!document_) return;
    source_ = std::make_unique<TFileSource>(file_.Descriptor(), file_.Size());
    walk_ = document_->walk(*source_);
}

TPicturePageWalk::~TPicturePageWalk() = default;

std::optional<TPageOfFile> TPicturePageWalk::Fetch() {
    const std::optional<TDocumentPage> page = walk_->Next();
    if (!page) return std::nullopt;
    return TPageOfFile{.number = page->number, .ofDocument = true, .where = page->where};
}

std::optional<TPageOfFile> TPicturePageWalk::Next() {
    if (!started_) {
        started_ = true;
        if (!document_) return TPageOfFile{};
        ahead_ = Fetch();
        if (!ahead_) throw TUserError(document_->noPages);
    }
    if (!ahead_) {
        if (aheadError_) std::rethrow_exception(std::exchange(aheadError_, nullptr));
        return std::nullopt;
    }
    TPageOfFile page = *ahead_;
    // One page ahead, so that this one is known to be one of several or
    // the only one. A chain that breaks after it makes it one of several:
    // the file claims more than one page.
    try {
        ahead_ = Fetch();
    } catch (const TUserError&) {
        ahead_.reset();
        aheadError_ = std::current_exception();
    }
    page.ofSeveral = page.number > 1 || ahead_ || aheadError_;
    return page;
}

int TPicturePageWalk::PageCount() {
    if (!document_) return 1;
    int count = 0;
    try {
        const std::unique_ptr<TDocumentWalk> walk = document_->walk(*source_);
        while (walk->Next()) ++count;
    } catch (const TUserError&) {
        // Counted up to the break; Next reports it when it gets there.
    }
    return count;
}

namespace {

TPixelSurface ReadDocumentPage(const QString& path, const TPageOfFile& page, TWorkProgress* progress) {
    TRegularFile file = OpenPictureFile(path);
    const TDocumentFormat* document = DocumentFormatOf(FormatOfFile(file, path));
    if (!document) throw TPageError(page.number, "the file has changed since its pages were counted");
    TFileSource source(file.Descriptor(), file.Size());
    const TDecodeLimits limits{.maxPixels = kMaxPicturePixels, .progress = progress};
    try {
        return document->decode(source, {page.number, page.where}, limits);
    } catch (const std::bad_alloc&) {
        throw TPageError(page.number, "not enough memory to hold the picture");
    }
}

}  // namespace

TPixelSurface ReadPage(const QString& path, const TPageOfFile& page, TWorkProgress* progress) {
    if (!page.ofDocument) return ReadPicture(path, progress);
    if (progress) progress->ThrowIfCancelled();
    try {
        return ReadDocumentPage(path, page, progress);
    } catch (const TPageError& e) {
        if (!page.ofSeveral) throw TUserError(e.Reason());  // a file's only page: its reason as a picture's
        throw;
    }
}
