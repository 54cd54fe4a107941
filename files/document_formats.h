#pragma once

// Private to files/: the formats whose files are documents of pages, one
// row a format. A document format is also a picture format (its row in
// formats/picture_formats.h reads page 1, so that the file opens wherever a
// picture does); its row here walks and reads every page.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/picture/pixel_surface.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"
#include "formats/picture_formats.h"

// Where a document's format finds one page. Meant to be copied.
struct TDocumentPage {
    int number = 0;          // counted from 1
    std::uint64_t where = 0;  // the format's own mark (a TIFF directory's offset)
};

// A document's pages in order, one at a time, as its format walks them.
// Not copyable: it holds where it has come to.
class TDocumentWalk {
public:
    TDocumentWalk() = default;
    TDocumentWalk(const TDocumentWalk&) = delete;
    TDocumentWalk& operator=(const TDocumentWalk&) = delete;
    virtual ~TDocumentWalk() = default;

    // The next page; nullopt at the end. Throws TUserError (a TPageError
    // for damage where a page would be) when the pages cannot be followed;
    // after a throw the walk is at its end.
    virtual std::optional<TDocumentPage> Next() = 0;
};

struct TDocumentFormat {
    const char* pictureFormat;  // its row's name among the picture formats: "TIFF"
    // Starts walking the document in source, which must outlive the walk.
    // Throws TUserError for a file that is no such document.
    std::unique_ptr<TDocumentWalk> (*walk)(TByteSource& source);
    // Decodes page, found by a walk over the same bytes, as every decoder
    // does (picture_formats.h); throws TPageError naming the page.
    TPixelSurface (*decode)(TByteSource& source, const TDocumentPage& page, const TDecodeLimits& limits);
    const char* noPages;  // the reason for a document that has no page at all
};

// The document row for a file recognised as format; nullptr: a picture of
// its own, one page.
const TDocumentFormat* DocumentFormatOf(const TPictureFormat* format);
