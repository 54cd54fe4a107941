#include "core/picture/pixel_surface.h"

#include <sys/mman.h>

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

// Buffers from this size on are mapped on their own, their pages faulted
// in a megabyte at a time as rows are written (FaultInAround). Mapping every
// page in one call (MAP_POPULATE) took half to two thirds of the faults'
// time, but it makes a file of a few bytes that claims a huge picture cost
// the whole picture's memory at once; a buffer written again
// (TPictureBufferReuse) costs neither. Smaller ones
// come from the heap. No huge pages are asked for: they save faults, but
// where the system compacts memory for them at the first touch (its default
// for memory that asks), opening a 100-megapixel picture took from 0.26 s
// to 1.3 s instead of a steady 0.33 s.
constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

// A huge page: the stretch of a fresh buffer faulted in at a time.
constexpr std::uintptr_t kStretchBytes = std::uintptr_t{2} << 20;

thread_local TPictureBufferReuse* tReuse = nullptr;

void ReleaseWords(std::uint32_t* words, std::size_t bytes) {
    if (bytes >= kMappedFrom) ::munmap(words, bytes);
    else std::free(words);
}

}  // namespace

// A buffer of at least bytes: the thread's kept one if large enough, else
// a new one of exactly bytes (the kept one freed first). bytes becomes the
// buffer's own size.
std::uint32_t* TPixelSurface::AllocateWords(std::size_t& bytes, bool& freshlyMapped) {
    freshlyMapped = false;
    bytes = std::max<std::size_t>(bytes, sizeof(std::uint32_t));
    // A small picture, or an empty one that a page is about to be assigned
    // to, comes from the heap and leaves the kept buffer to the next page.
    if (bytes < kMappedFrom) {
        void* words = std::malloc(bytes);
        if (!words) throw std::bad_alloc();
        return static_cast<std::uint32_t*>(words);
    }
    if (TPictureBufferReuse* reuse = tReuse; reuse && reuse->words_) {
        std::uint32_t* words = std::exchange(reuse->words_, nullptr);
        const std::size_t kept = std::exchange(reuse->bytes_, 0);
        if (kept >= bytes) {
            bytes = kept;
            return words;
        }
        ReleaseWords(words, kept);
    }
    void* words = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (words == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(words, bytes, MADV_HUGEPAGE);  // a hint: without it, pages of 4 KiB
#endif
    freshlyMapped = true;
    return static_cast<std::uint32_t*>(words);
}

// The aligned stretch of kStretchBytes that holds row's first word, faulted
// in by one call instead of a fault for each of its pages. Never more than
// a stretch ahead of what a decoder writes, so that a file of a few bytes
// that claims a huge picture still costs only what its bytes fill. A
// system without the call (before Linux 5.14) faults as before.
void TPixelSurface::FaultInAround(const std::uint32_t* row) {
    const auto begin = reinterpret_cast<std::uintptr_t>(words_.get());
    const std::uintptr_t end = begin + WordCount() * sizeof(std::uint32_t);
    const auto at = reinterpret_cast<std::uintptr_t>(row);
    if (at < begin || at >= end) return;
    const std::uintptr_t from = std::max(begin, at - at % kStretchBytes);
    const std::uintptr_t to = std::min(end, at - at % kStretchBytes + kStretchBytes);
#ifdef MADV_POPULATE_WRITE
    // The first page of the stretch may share its start with the buffer's.
    const std::uintptr_t pageFrom = from - from % 4096;
    if (::madvise(reinterpret_cast<void*>(pageFrom), to - pageFrom, MADV_POPULATE_WRITE) != 0) {
        faultAhead_ = false;
        return;
    }
#else
    faultAhead_ = false;
#endif
    faultedFrom_ = reinterpret_cast<const std::uint32_t*>(from);
    faultedTo_ = reinterpret_cast<const std::uint32_t*>(to);
}

void TPixelSurface::TFreeWords::operator()(std::uint32_t* words) const {
    if (TPictureBufferReuse* reuse = tReuse; reuse && !reuse->words_ && bytes >= kMappedFrom) {
        reuse->words_ = words;
        reuse->bytes_ = bytes;
        return;
    }
    ReleaseWords(words, bytes);
}

TPictureBufferReuse::TPictureBufferReuse() { tReuse = this; }

TPictureBufferReuse::~TPictureBufferReuse() {
    tReuse = nullptr;
    if (words_) ReleaseWords(words_, bytes_);
}

// Words left as they come: fresh ones as the system maps them, reused ones
// as the last picture left them.
TPixelSurface::TPixelSurface(int width, int height, TUnfilled) : width_(CheckedSide(width)), height_(CheckedSide(height)) {
    std::size_t bytes = WordCount() * sizeof(std::uint32_t);
    std::uint32_t* words = AllocateWords(bytes, faultAhead_);
    words_ = decltype(words_)(words, TFreeWords{bytes});
}

TPixelSurface::TPixelSurface(int width, int height, ColourValue colour) : TPixelSurface(width, height, TUnfilled{}) {
#ifdef MADV_POPULATE_WRITE
    // Every word is written at once: fault the whole buffer in one call.
    if (faultAhead_) ::madvise(words_.get(), WordCount() * sizeof(std::uint32_t), MADV_POPULATE_WRITE);
#endif
    std::fill(words_.get(), words_.get() + WordCount(), kOpaque | (colour & TPixelView::kColourMask));
}

TPixelSurface TPixelSurface::Unfilled(int width, int height) { return TPixelSurface(width, height, TUnfilled{}); }

TPixelSurface::TPixelSurface(TPixelSurface&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      words_(std::move(other.words_)),
      notice_(std::move(other.notice_)),
      faultAhead_(std::exchange(other.faultAhead_, false)),
      faultedFrom_(std::exchange(other.faultedFrom_, nullptr)),
      faultedTo_(std::exchange(other.faultedTo_, nullptr)) {}

TPixelSurface& TPixelSurface::operator=(TPixelSurface&& other) noexcept {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    words_ = std::move(other.words_);
    notice_ = std::move(other.notice_);
    faultAhead_ = std::exchange(other.faultAhead_, false);
    faultedFrom_ = std::exchange(other.faultedFrom_, nullptr);
    faultedTo_ = std::exchange(other.faultedTo_, nullptr);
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
