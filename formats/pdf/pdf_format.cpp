// PDF as one picture: its first page's scanned picture, so that a PDF opens
// wherever a picture does. Its other pages are for the page model
// (pdf_pages.h).
#include "formats/format_detail.h"
#include "formats/page_error.h"
#include "formats/pdf/pdf_header.h"
#include "formats/pdf/pdf_pages.h"
#include "formats/picture_formats.h"

namespace {

bool LooksLikePdf(std::span<const std::uint8_t> head) { return HasPdfHeader(head.data(), head.size()); }

TPixelSurface DecodePdf(TByteSource& source, const TDecodeLimits& limits) {
    TPdfPageWalk walk(source);
    const std::optional<TPdfPage> first = walk.Next();
    if (!first) Fail("the PDF file has no pages");
    try {
        return DecodePdfPage(source, *first, limits);
    } catch (const TPageError& e) {
        Fail(e.Reason());  // as a picture: its reason, as a file of one page gives it
    }
}

}  // namespace

extern const TPictureFormat kPdfFormat{"PDF", LooksLikePdf, DecodePdf, nullptr, "pdf", "application/pdf"};
