// TIFF as one picture: its first page (thumbnails skipped), so that a TIFF
// opens wherever a picture does. Its other pages are for the page model
// (tiff_pages.h). The whole chain of pages is walked first (a directory's
// entries a page, never its pixels): a file cut or looping past the first
// page is refused as damaged, not read as if it were whole.
#include <vector>

#include "formats/format_detail.h"
#include "formats/picture_formats.h"
#include "formats/tiff/tiff_directory.h"
#include "formats/tiff/tiff_pages.h"

namespace {

// "II*\0" and "MM\0*", and BigTIFF's "II+\0" and "MM\0+".
bool LooksLikeTiff(std::span<const std::uint8_t> head) {
    if (head.size() < 4) return false;
    if (head[0] == 'I' && head[1] == 'I') return (head[2] == 42 || head[2] == 43) && head[3] == 0;
    if (head[0] == 'M' && head[1] == 'M') return head[2] == 0 && (head[3] == 42 || head[3] == 43);
    return false;
}

TPixelSurface DecodeTiff(TByteSource& source, const TDecodeLimits& limits) {
    const std::vector<TTiffPage> pages = AllTiffPages(source);
    if (pages.empty()) Fail("the TIFF file has only reduced-resolution pages (thumbnails)");
    return DecodeTiffDirectory(source, pages.front().directory, limits);
}

}  // namespace

extern const TPictureFormat kTiffFormat{"TIFF", LooksLikeTiff, DecodeTiff, nullptr, "tif", "image/tiff"};
