#pragma once

// Any picture file as pages: a document (a multi-page TIFF) gives its pages
// in order, any other picture exactly one. The pages are found one at a
// time as they are asked for, so that a file of 100,000 pages is never
// listed whole, and each page is read on its own (ReadPage), from any
// thread, into a surface of its own: a caller holds one page at a time.

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "core/picture/pixel_surface.h"
#include "core/picture/work_progress.h"
#include "formats/page_error.h"
#include "files/regular_file.h"

class TDocumentWalk;
class TFileSource;
struct TDocumentFormat;

// One page of a picture file, as a walk found it. Meant to be copied.
struct TPageOfFile {
    int number = 1;             // counted from 1, as viewers count
    bool ofSeveral = false;     // the file has more than one page: outputs name the page
    bool ofDocument = false;    // found by a document format's walk (else the file is one picture)
    std::uint64_t where = 0;    // where that format finds it (a TIFF directory's offset)
    friend bool operator==(const TPageOfFile&, const TPageOfFile&) = default;
};

// Walks the pages of the picture file at path. Not copyable: it holds the
// open file and where it has come to.
class TPicturePageWalk {
public:
    // Opens path as ReadPicture does (a regular file only, never waiting on
    // a FIFO or a device) and reads what tells its format. Throws TUserError
    // with the reason, without the file's name: as ReadPicture's ("no such
    // file", "it is a folder, not a file", ..., "not a TIFF file" for a file
    // named .tif that is none); a TNotAPicture for a file that holds no
    // picture at all, named as none and recognised by no reader.
    // REQUIRES: path names a file ("-", standard input, is one picture: the
    // caller reads it as such).
    explicit TPicturePageWalk(const QString& path);
    ~TPicturePageWalk();
    TPicturePageWalk(const TPicturePageWalk&) = delete;
    TPicturePageWalk& operator=(const TPicturePageWalk&) = delete;

    // The next page, nullopt after the last. A page's ofSeveral is known
    // when it is handed out: the walk looks one page ahead. Throws
    // TUserError when the document's pages cannot be followed further:
    // "its pages loop", or a TPageError for damage where page N would be
    // ("page 4: the file ends before its directory"); a document without a
    // page throws its format's reason at the first call. The pages handed
    // out before a throw stay good, and a page handed out as ofSeveral is
    // followed by either another page or that throw; after a throw the walk
    // is at its end.
    std::optional<TPageOfFile> Next();

    // How many pages the file has, counted by a walk of its own from the
    // first page (a directory's entries a page, never its pixels), so that
    // this walk goes on where it was. A chain that breaks counts the pages
    // before the break (the break is Next's to report). 1 for a picture.
    int PageCount();

private:
    // The format's next page, or nullopt at the end; throws as Next.
    std::optional<TPageOfFile> Fetch();

    TRegularFile file_;
    const TDocumentFormat* document_ = nullptr;  // nullptr: one picture
    std::unique_ptr<TFileSource> source_;
    std::unique_ptr<TDocumentWalk> walk_;
    bool started_ = false;
    std::optional<TPageOfFile> ahead_;  // fetched, not yet handed out
    std::exception_ptr aheadError_;     // what fetching ahead threw, for the call after
};

// Reads exactly page of the file at path, found by a walk of that file,
// into a surface of its own, as ReadPicture reads a picture (sizes checked
// before anything is allocated, each page at most kMaxPicturePixels;
// progress and cancelling as ReadPicture's). The file is opened again for
// each page, so that several threads may read pages of one file at once.
// Throws TUserError with the reason, without the file's name: a page of a
// file of several pages (ofSeveral) as a TPageError naming the page ("page
// 3: the picture's data ends early"); the page of a file of one page with
// the bare reason, exactly as ReadPicture gives it. A page of a picture that
// is no document is ReadPicture(path) itself.
TPixelSurface ReadPage(const QString& path, const TPageOfFile& page, TWorkProgress* progress = nullptr);
