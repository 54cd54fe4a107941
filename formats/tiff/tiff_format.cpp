// TIFF as one picture: its first page (thumbnails skipped), so that a TIFF
// opens wherever a picture does. Its other pages are for the page model
// (tiff_pages.h).
#include <optional>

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
    TTiffPageWalk walk(source);
    const std::optional<TTiffPage> first = walk.Next();
    if (!first) Fail("the TIFF file has only reduced-resolution pages (thumbnails)");
    return DecodeTiffDirectory(source, first->directory, limits);
}

}  // namespace

extern const TPictureFormat kTiffFormat{"TIFF", LooksLikeTiff, DecodeTiff, nullptr, "tif"};
