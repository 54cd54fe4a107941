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

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"

class TPdfDocument;

// Where one page is. Meant to be copied.
struct TPdfPage {
    int number = 0;            // counted from 1, as viewers count
    std::uint64_t object = 0;  // its page object: number << 16 | generation
    friend bool operator==(const TPdfPage& a, const TPdfPage& b) { return a.number == b.number && a.object == b.object; }
};

// The pages of the PDF in source, in order, found by walking its page tree
// once, a node at a time: the walk holds the path from the root to where it
// has come to and the page-tree nodes it has met (to tell a loop), never a
// list of the pages, so a 100,000-page PDF is walked as it is searched.
// Not copyable: it holds the open document.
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

    // The next page; nullopt after the last. Throws TUserError: "its pages
    // loop" (a node of the page tree met twice), a TPageError for a damaged
    // node where page N would be. After a throw the walk is at its end.
    std::optional<TPdfPage> Next();

private:
    struct TLevel;
    std::unique_ptr<TPdfDocument> document_;
    std::vector<TLevel> path_;  // the nodes from the root down, each with its next kid
    std::unordered_set<std::uint64_t> seen_;  // the page-tree nodes met
    int pages_ = 0;
};

// How many page-tree nodes (pages and their parents) every walk and decode
// of this process has read: a page's decode reads its own and its parents,
// never the whole tree.
std::uint64_t PdfPageTreeNodesRead();

// Decodes page (found by a walk over the same bytes) of the PDF in source
// into a surface of its own, as every decoder does (picture_formats.h: size
// checked against limits.maxPixels before anything is allocated, progress and
// cancelling through limits.progress): the page object is read where the walk
// found it, never by walking the tree again. Throws a TPageError
// (page_error.h) naming the page with the reason: "page 3: the page is not
// one scanned picture: it has text"; TCancelled passes unchanged. REQUIRES as
// TPdfPageWalk.
TPixelSurface DecodePdfPage(TByteSource& source, const TPdfPage& page, const TDecodeLimits& limits);
