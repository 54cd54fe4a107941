#pragma once

// A PDF document's pages, each a scanned page: the one picture that covers
// the page, read at its own pixels (never rendered), turned as the page's
// /Rotate says so that it stands as a viewer shows it. A page that is not
// one scanned picture (text, drawings, several pictures, no picture) is
// refused with its number and the reason.
//
// The file is read through qpdf at offsets (TByteSource::ReadAt), never
// whole; qpdf repairs a damaged cross-reference table, and its warnings go
// nowhere (a reason is what refuses a page). An encrypted PDF is read when
// it opens without a password.
//
// Threads: a walk and a decode each open the document on their own, so
// several pages of one file may be decoded at once on several threads,
// each through a source of its own.

#include <memory>
#include <optional>

#include "core/picture/pixel_surface.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"

class TPdfDocument;

// The pages of the PDF in source, in order, as numbers counted from 1. Not
// copyable: it holds the open document.
class TPdfPageWalk {
public:
    // Opens the document and finds its page tree. Throws TUserError: "not a
    // PDF file", "it needs a password", or qpdf's reason for a document
    // that cannot be opened. REQUIRES: source reads at offsets, its first
    // byte is the file's first, and it outlives the walk.
    explicit TPdfPageWalk(TByteSource& source);
    ~TPdfPageWalk();
    TPdfPageWalk(const TPdfPageWalk&) = delete;
    TPdfPageWalk& operator=(const TPdfPageWalk&) = delete;

    // The next page's number; nullopt after the last.
    std::optional<int> Next();

private:
    std::unique_ptr<TPdfDocument> document_;
    int count_ = 0;
    int next_ = 1;
};

// Decodes page (counted from 1) of the PDF in source into a surface of its
// own, as every decoder does (picture_formats.h: size checked against
// limits.maxPixels before anything is allocated, progress and cancelling
// through limits.progress). Throws a TPageError (page_error.h) naming the
// page with the reason: "page 3: the page is not one scanned picture: it
// has text"; TCancelled passes unchanged. REQUIRES as TPdfPageWalk.
TPixelSurface DecodePdfPage(TByteSource& source, int page, const TDecodeLimits& limits);
