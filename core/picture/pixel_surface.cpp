#include "core/picture/pixel_surface.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

int CheckedSide(int side) {
    if (side > TPixelSurface::kMaxSide)
        throw std::length_error("picture side " + std::to_string(side) + " exceeds the largest, " +
                                std::to_string(TPixelSurface::kMaxSide));
    return std::max(side, 0);
}

// Plain allocation: a large picture's buffer is mapped fresh and its pages
// are zeroed by the system as they are first written. No huge pages are
// asked for: they save faults, but where the system compacts memory for
// them at the first touch (its default for memory that asks), opening a
// 100-megapixel picture took from 0.26 s to 1.3 s instead of a steady 0.33 s.
std::uint32_t* AllocateWords(std::size_t count) {
    void* words = std::malloc(std::max<std::size_t>(count, 1) * sizeof(std::uint32_t));
    if (!words) throw std::bad_alloc();
    return static_cast<std::uint32_t*>(words);
}

}  // namespace

void TPixelSurface::TFreeWords::operator()(std::uint32_t* words) const { std::free(words); }

// Words left as allocated: the allocation maps pages without touching them.
TPixelSurface::TPixelSurface(int width, int height, TUnfilled)
    : width_(CheckedSide(width)), height_(CheckedSide(height)), words_(AllocateWords(WordCount())) {}

TPixelSurface::TPixelSurface(int width, int height, ColourValue colour) : TPixelSurface(width, height, TUnfilled{}) {
    std::fill(words_.get(), words_.get() + WordCount(), kOpaque | (colour & TPixelView::kColourMask));
}

TPixelSurface TPixelSurface::Unfilled(int width, int height) { return TPixelSurface(width, height, TUnfilled{}); }

TPixelSurface::TPixelSurface(TPixelSurface&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      words_(std::move(other.words_)),
      notice_(std::move(other.notice_)) {}

TPixelSurface& TPixelSurface::operator=(TPixelSurface&& other) noexcept {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    words_ = std::move(other.words_);
    notice_ = std::move(other.notice_);
    return *this;
}

void TPixelSurface::FillRect(int left, int top, int right, int bottom, ColourValue colour) {
    const TRect clipped{std::clamp(left, 0, width_), std::clamp(top, 0, height_),
                        std::clamp(right, 0, width_), std::clamp(bottom, 0, height_)};
    if (!clipped.Empty()) {
        const std::uint32_t word = kOpaque | (colour & TPixelView::kColourMask);
        for (int y = clipped.top; y < clipped.bottom; ++y) {
            auto* row = words_.get() + static_cast<std::size_t>(y) * width_;
            std::fill(row + clipped.left, row + clipped.right, word);
        }
    }
    if (notice_) notice_(clipped.Empty() ? TRect{} : clipped);
}

void TPixelSurface::SetChangeNotice(std::function<void(const TRect& changed)> notice) {
    notice_ = std::move(notice);
}

void TPixelSurface::SetRow(int y, std::span<const ColourValue> colours) {
    std::uint32_t* row = words_.get() + static_cast<std::size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) row[x] = kOpaque | (colours[static_cast<std::size_t>(x)] & TPixelView::kColourMask);
    if (notice_) notice_(TRect{0, y, width_, y + 1});
}
