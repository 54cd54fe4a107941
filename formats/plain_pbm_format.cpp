// Plain PBM ("P1"), decoded by the program itself: its pixels are the
// characters 0 and 1, which may stand with or without white space between
// them, as netpbm writes and reads them. Qt's reader takes a run of them
// for one number and fails.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "formats/format_detail.h"
#include "formats/picture_formats.h"
#include "formats/plain_text.h"

namespace {

// "P1" and white space: "P1" alone is a fragment of something else.
bool LooksLikePlainPbm(std::span<const std::uint8_t> head) {
    return head.size() >= 3 && head[0] == 'P' && head[1] == '1' && (IsSpace(head[2]) || head[2] == '#');
}

TPixelSurface DecodePlainPbm(TByteSource& source, const TDecodeLimits& limits) {
    TPlainText text(source);
    std::uint8_t p = 0, one = 0;
    if (!text.Char(p) || !text.Char(one) || p != 'P' || one != '1') Fail("not a plain PBM file");
    std::uint64_t width = 0, height = 0;
    if (!text.Number(width) || !text.Number(height)) Fail("the PBM's header is damaged (no width and height)");
    CheckPictureSize(width, height, limits);
    TPixelSurface picture = TPixelSurface::Unfilled(static_cast<int>(width), static_cast<int>(height));
    ReportTotal(limits.progress, height);
    for (std::uint64_t y = 0; y < height; ++y) {
        std::uint32_t* out = picture.MutableRowWords(static_cast<int>(y));
        for (std::uint64_t x = 0; x < width; ++x) {
            std::uint8_t c = 0;
            if (!text.Char(c)) Fail(kEndsEarly);
            if (c != '0' && c != '1') Fail("the picture's data is damaged (a pixel written as something other than 0 or 1)");
            out[x] = TPixelSurface::kOpaque | (c == '1' ? 0u : 0xFFFFFFu);  // 1 is black
        }
        if (y % 64 == 0) ReportDone(limits.progress, y);
    }
    ReportDone(limits.progress, height);
    return picture;
}

}  // namespace

extern const TPictureFormat kPlainPbmFormat{"plain PBM", LooksLikePlainPbm, DecodePlainPbm, nullptr, nullptr};
