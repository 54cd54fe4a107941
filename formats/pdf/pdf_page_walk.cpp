/*
 * Walks a PDF's page tree one page at a time, and decodes a single page on request. Each call of
 * Next resumes from a stack of tree levels and gives a page's number with a mark naming its
 * object. DecodePdfPage opens the source again in a document of its own and finds the page by that
 * mark, so it shares nothing with the walk but the count of nodes read. There the page's picture
 * is found, its bands are joined, and the result is turned.
 */
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <atomic>
#include <climits>
#include <unordered_set>
#include <utility>

#include "core/picture/user_error.h"
#include "formats/format_detail.h"
#include "formats/page_error.h"
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_page_picture.h"
#include "formats/pdf/pdf_pages.h"
#include "formats/pdf/pdf_picture_samples.h"
#include "formats/picture_orientation.h"

namespace {

// One count for the whole program, over all walks and decodes. Relaxed order is enough, as no
// other data depends on it.
std::atomic<std::uint64_t> nodesRead{0};

// Packs an object's number above its 16-bit generation: object 12, generation 1 gives 12 * 65536 +
// 1 = 786433. DecodePdfPage takes it apart the same way, so the two must change together.
std::uint64_t MarkOf(QPDFObjGen object) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(object.getObj())) << 16 |
           static_cast<std::uint16_t>(object.getGen());
}

// The EXIF orientation (picture_orientation.h) that turns a page as its
// /Rotate says a viewer shows it: clockwise, in quarter turns.
int RotationOf(QPDFObjectHandle page) {
    QPDFObjectHandle rotate = QPDFPageObjectHelper(page).getAttribute("/Rotate", false);
    if (rotate.isNull()) return 1;
    if (!rotate.isInteger() || rotate.getIntValue() % 90 != 0) throw TUserError("the page is turned by other than quarter turns");
    // A remainder keeps its sign in C++, so 360 is added before the second one: -90 becomes 270
    // and gives 8, and 450 becomes 90 and gives 6.
    switch ((rotate.getIntValue() % 360 + 360) % 360) {
        case 90: return 6;
        case 180: return 3;
        case 270: return 8;
        default: return 1;
    }
}

// How deep a page may sit in its tree: a viewer's tree is a few levels; a
// chain of parents longer than this is damage (or a loop).
constexpr int kDeepestPage = 4096;

// Checks that page's chain of parents ends, before its inherited attributes
// (resources, boxes, /Rotate) are looked up along it.
void CheckParents(QPDFObjectHandle page) {
    std::unordered_set<std::uint64_t> met;
    for (int depth = 0; page.isDictionary() && page.hasKey("/Parent"); ++depth) {
        page = page.getKey("/Parent");
        nodesRead.fetch_add(1, std::memory_order_relaxed);
        // An indirect parent met twice is caught at once; a direct one has no object number to
        // remember, so only the depth bounds such a chain.
        if (depth > kDeepestPage || (page.isIndirect() && !met.insert(MarkOf(page.getObjGen())).second))
            throw TUserError("its pages loop");
    }
}

// The page's picture, its bands stacked top to bottom into one surface:
// rows are copied band by band, the whole size checked first.
TPixelSurface DecodeScanned(TScannedPage scanned, const TDecodeLimits& limits) {
    if (scanned.bands.size() == 1) return DecodePdfPicture(scanned.bands.front(), limits);
    std::uint64_t rows = 0;
    for (QPDFObjectHandle band : scanned.bands) {
        const long long h = band.getDict().getKey("/Height").getIntValue();
        if (h < 0) Fail("the page's picture has no size");
        rows += static_cast<std::uint64_t>(h);
        // Checked after each band, with a width of 1, so that the sum is held to the limits before
        // the next height is added.
        CheckPictureSize(1, rows, limits);
    }
    QPDFObjectHandle w = scanned.bands.front().getDict().getKey("/Width");
    if (!w.isInteger() || w.getIntValue() < 0) Fail("the page's picture has no size");
    CheckPictureSize(static_cast<std::uint64_t>(w.getIntValue()), rows, limits);
    TPixelSurface page = TPixelSurface::Unfilled(static_cast<int>(w.getIntValue()), static_cast<int>(rows));
    int y = 0;
    for (QPDFObjectHandle band : scanned.bands) {
        const TPixelSurface pixels = DecodePdfPicture(band, limits);
        // y runs on across the bands, so the copy relies on each band decoding to its /Height rows
        // and to the width they share.
        for (int row = 0; row < pixels.Height(); ++row, ++y)
            std::copy_n(pixels.View().RowWords(row), pixels.Width(), page.MutableRowWords(y));
    }
    return page;
}

}  // namespace

// A node whose kids are being visited; next is the index of the kid to take next. The stack of
// these is the path down from the root, which lets the walk stop after any page and go on later
// without recursion.
struct TPdfPageWalk::TLevel {
    QPDFObjectHandle kids;
    int next = 0;
    int count = 0;
};

std::uint64_t PdfPageTreeNodesRead() { return nodesRead.load(std::memory_order_relaxed); }

TPdfPageWalk::TPdfPageWalk(TByteSource& source) : document_(std::make_unique<TPdfDocument>(source)) {
    document_->Run(0, [&] {
        QPDFObjectHandle root = document_->Pdf().getRoot().getKey("/Pages");
        if (!root.isDictionary()) throw TUserError("the PDF file has no page tree");
        // The root is wrapped as the only kid of a made-up level, so Next checks it like any other
        // node, and a root without /Kids comes out as a page.
        path_.push_back({QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{root}), 0, 1});
    });
}

TPdfPageWalk::~TPdfPageWalk() = default;

std::optional<TPdfPage> TPdfPageWalk::Next() {
    std::optional<TPdfPage> page;
    try {
        document_->Run(0, [&] {
            while (!path_.empty() && !page) {
                TLevel& level = path_.back();
                if (level.next == level.count) {
                    path_.pop_back();
                    continue;
                }
                QPDFObjectHandle kid = level.kids.getArrayItem(level.next++);
                nodesRead.fetch_add(1, std::memory_order_relaxed);
                if (!kid.isDictionary()) throw TPageError(pages_ + 1, "the PDF file's page tree is damaged");
                if (kid.hasKey("/Kids")) {
                    // Marks last for the whole walk, so a node of kids reached by two paths is
                    // refused as well as a true loop. Pages themselves are not marked: one listed
                    // twice is given twice, with two numbers.
                    if (kid.isIndirect() && !seen_.insert(MarkOf(kid.getObjGen())).second) throw TUserError("its pages loop");
                    QPDFObjectHandle kids = kid.getKey("/Kids");
                    if (!kids.isArray() || path_.size() > kDeepestPage)
                        throw TPageError(pages_ + 1, "the PDF file's page tree is damaged");
                    path_.push_back({kids, 0, kids.getArrayNItems()});
                    continue;
                }
                // A direct page has no object number, and DecodePdfPage could not find it again.
                if (!kid.isIndirect()) throw TPageError(pages_ + 1, "the page is no object of its own, which is not read");
                if (pages_ == INT_MAX) throw TUserError("the PDF file has more pages than can be counted");
                page = TPdfPage{++pages_, MarkOf(kid.getObjGen())};
            }
        });
    } catch (...) {
        // With the path emptied, a call after a failure returns no page instead of resuming in a
        // damaged tree.
        path_.clear();
        throw;
    }
    return page;
}

TPixelSurface DecodePdfPage(TByteSource& source, const TPdfPage& page, const TDecodeLimits& limits) {
    // Opening is the document's, not the page's: its reasons name no page.
    TPdfDocument document(source);
    try {
        TPixelSurface picture(0, 0);
        document.Run(page.number, [&] {
            QPDFObjectHandle pageObject = document.Pdf().getObjectByID(static_cast<int>(page.object >> 16),
                                                                       static_cast<int>(page.object & 0xFFFF));
            nodesRead.fetch_add(1, std::memory_order_relaxed);
            // The number comes from an earlier opening of the source, so the object found under it
            // now may no longer be a page.
            if (!pageObject.isDictionary() || pageObject.hasKey("/Kids"))
                throw TUserError("the file has changed since its pages were counted");
            // Must come before the next two calls, which both look up inherited attributes.
            CheckParents(pageObject);
            const TScannedPage scanned = ScannedPictureOf(pageObject);
            const int rotation = RotationOf(pageObject);
            // The picture is first stood as the page draws it, then turned with the page:
            // orientation 6 on a page with a /Rotate of 90 makes two clockwise quarter turns, 180
            // degrees in all.
            picture = Oriented(DecodeScanned(scanned, limits), scanned.orientation);
            if (rotation != 1) picture = Oriented(std::move(picture), rotation);
        });
        return picture;
    } catch (const TPageError&) {
        throw;
    } catch (const TUserError& e) {
        // Run passes a TUserError on without a page, so the number is added here, except when the
        // source failed: that is no fault of the page.
        if (document.SourceFailed()) throw;
        throw TPageError(page.number, e.what());
    }
}
