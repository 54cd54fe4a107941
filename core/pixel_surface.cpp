/*
 * Creates and fills a surface's pixel words and tells one listener which rectangle changed. Both
 * SetChangeNotice overloads write the same notice_, so the last one set replaces the other.
 */
#include "core/pixel_surface.h"

#include <algorithm>
#include <utility>

TPixelSurface::TPixelSurface(int width, int height, ColourValue colour)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      words_(static_cast<std::size_t>(width_) * height_, kOpaque | (colour & TPixelView::kColourMask)) {}

void TPixelSurface::FillRect(int left, int top, int right, int bottom, ColourValue colour) {
    // Right and bottom are exclusive: on a surface 100 wide, left -5 and right 10 fill columns 0
    // to 9.
    const TRect clipped{std::clamp(left, 0, width_), std::clamp(top, 0, height_),
                        std::clamp(right, 0, width_), std::clamp(bottom, 0, height_)};
    if (!clipped.Empty()) {
        const std::uint32_t word = kOpaque | (colour & TPixelView::kColourMask);
        for (int y = clipped.top; y < clipped.bottom; ++y) {
            auto* row = words_.data() + static_cast<std::size_t>(y) * width_;
            std::fill(row + clipped.left, row + clipped.right, word);
        }
    }
    // Called after the pixels are written, and with an empty rectangle even when nothing was
    // filled.
    if (notice_) notice_(clipped.Empty() ? TRect{} : clipped);
}

void TPixelSurface::SetChangeNotice(std::function<void()> notice) {
    if (!notice) {
        notice_ = nullptr;
        return;
    }
    // An empty function is handled above because this wrapper would make notice_ look set, and
    // calling it would throw.
    notice_ = [plain = std::move(notice)](const TRect&) { plain(); };
}

void TPixelSurface::SetChangeNotice(std::function<void(const TRect& changed)> notice) {
    notice_ = std::move(notice);
}
