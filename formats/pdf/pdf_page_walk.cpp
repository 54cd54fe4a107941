#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <climits>
#include <string_view>
#include <utility>

#include "core/picture/user_error.h"
#include "formats/page_error.h"
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_page_picture.h"
#include "formats/pdf/pdf_pages.h"
#include "formats/pdf/pdf_picture_samples.h"
#include "formats/picture_orientation.h"

namespace {

// The pages of pdf, as qpdf finds them in the page tree (a tree that loops
// is refused by qpdf).
const std::vector<QPDFObjectHandle>& PagesOf(TPdfDocument& document) {
    const std::vector<QPDFObjectHandle>* pages = nullptr;
    document.Run(0, [&] {
        try {
            pages = &document.Pdf().getAllPages();
        } catch (const std::exception& e) {
            // The one damage of the page tree said as for any document.
            if (std::string_view(e.what()).find("Loop detected") != std::string_view::npos) throw TUserError("its pages loop");
            throw;
        }
    });
    if (pages->size() > static_cast<std::size_t>(INT_MAX)) throw TUserError("the PDF file has more pages than can be counted");
    return *pages;
}

// The EXIF orientation (picture_orientation.h) that turns a page as its
// /Rotate says a viewer shows it: clockwise, in quarter turns.
int OrientationOf(QPDFObjectHandle page) {
    QPDFObjectHandle rotate = QPDFPageObjectHelper(page).getAttribute("/Rotate", false);
    if (rotate.isNull()) return 1;
    if (!rotate.isInteger() || rotate.getIntValue() % 90 != 0) throw TUserError("the page is turned by other than quarter turns");
    switch ((rotate.getIntValue() % 360 + 360) % 360) {
        case 90: return 6;
        case 180: return 3;
        case 270: return 8;
        default: return 1;
    }
}

}  // namespace

TPdfPageWalk::TPdfPageWalk(TByteSource& source)
    : document_(std::make_unique<TPdfDocument>(source)), count_(static_cast<int>(PagesOf(*document_).size())) {}

TPdfPageWalk::~TPdfPageWalk() = default;

std::optional<int> TPdfPageWalk::Next() {
    if (next_ > count_) return std::nullopt;
    return next_++;
}

TPixelSurface DecodePdfPage(TByteSource& source, int page, const TDecodeLimits& limits) {
    // Opening is the document's, not the page's: its reasons name no page.
    TPdfDocument document(source);
    try {
        const std::vector<QPDFObjectHandle>& pages = PagesOf(document);
        if (page < 1 || static_cast<std::size_t>(page) > pages.size()) throw TUserError("the PDF file has no such page");
        TPixelSurface picture(0, 0);
        document.Run(page, [&] {
            QPDFObjectHandle pageObject = pages[static_cast<std::size_t>(page) - 1];
            const int orientation = OrientationOf(pageObject);
            picture = Oriented(DecodePdfPicture(ScannedPictureOf(pageObject), limits), orientation);
        });
        return picture;
    } catch (const TPageError&) {
        throw;
    } catch (const TUserError& e) {
        if (document.SourceFailed()) throw;
        throw TPageError(page, e.what());
    }
}
