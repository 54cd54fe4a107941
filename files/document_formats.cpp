/*
 * Puts the page walkers and decoders of TIFF and, when BLACKSQUARES_PDF is defined, PDF behind one
 * table of formats. DocumentFormatOf picks a row; the row's walk yields pages, and each page's
 * mark goes back unchanged into the same row's decode. A mark has meaning only to the format that
 * made it, so walk and decode must come from one row.
 */
#include "files/document_formats.h"

#include <cstring>

#ifdef BLACKSQUARES_PDF
#include "formats/pdf/pdf_pages.h"
#endif
#include "formats/tiff/tiff_pages.h"

namespace {

class TTiffWalk final : public TDocumentWalk {
public:
    explicit TTiffWalk(TByteSource& source) : walk_(source) {}
    std::optional<TDocumentPage> Next() override {
        const std::optional<TTiffPage> page = walk_.Next();
        if (!page) return std::nullopt;
        return TDocumentPage{page->number, page->directory};
    }

private:
    TTiffPageWalk walk_;
};

std::unique_ptr<TDocumentWalk> WalkTiff(TByteSource& source) { return std::make_unique<TTiffWalk>(source); }

TPixelSurface DecodeTiff(TByteSource& source, const TDocumentPage& page, const TDecodeLimits& limits) {
    // Rebuilds the format's own page from the number and mark that TTiffWalk::Next stored, so
    // decoding needs no walk to be kept.
    return DecodeTiffPage(source, TTiffPage{page.number, page.where}, limits);
}

#ifdef BLACKSQUARES_PDF
class TPdfWalk final : public TDocumentWalk {
public:
    explicit TPdfWalk(TByteSource& source) : walk_(source) {}
    std::optional<TDocumentPage> Next() override {
        const std::optional<TPdfPage> page = walk_.Next();
        if (!page) return std::nullopt;
        return TDocumentPage{page->number, page->object};
    }

private:
    TPdfPageWalk walk_;
};

std::unique_ptr<TDocumentWalk> WalkPdf(TByteSource& source) { return std::make_unique<TPdfWalk>(source); }

TPixelSurface DecodePdf(TByteSource& source, const TDocumentPage& page, const TDecodeLimits& limits) {
    return DecodePdfPage(source, TPdfPage{page.number, page.where}, limits);
}
#endif

// The first field must match the picture format's name exactly, case included: otherwise the
// lookup gives nullptr and the file counts as a single picture.
constexpr TDocumentFormat kDocumentFormats[] = {
    {"TIFF", WalkTiff, DecodeTiff, "the TIFF file has only reduced-resolution pages (thumbnails)"},
#ifdef BLACKSQUARES_PDF
    {"PDF", WalkPdf, DecodePdf, "the PDF file has no pages"},
#endif
};

}  // namespace

const TDocumentFormat* DocumentFormatOf(const TPictureFormat* format) {
    if (!format) return nullptr;
    // Compares the text, not the pointers: equal literals in different translation units may have
    // different addresses.
    for (const TDocumentFormat& document : kDocumentFormats)
        if (std::strcmp(document.pictureFormat, format->name) == 0) return &document;
    return nullptr;
}
