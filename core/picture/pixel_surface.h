#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// A 24-bit colour, 0x00BBGGRR: red in the lowest byte.
using ColourValue = std::uint32_t;
inline constexpr ColourValue kBlack = 0x00000000u;
inline constexpr ColourValue kWhite = 0x00FFFFFFu;
// What every read outside the picture yields; it never equals a real colour.
inline constexpr ColourValue kNoPixel = 0xFFFFFFFFu;

// A rectangle of pixels: left <= x < right, top <= y < bottom.
struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Empty() const { return left >= right || top >= bottom; }
    friend bool operator==(const TRect& a, const TRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

// A read-only view of a picture's pixels: the buffer's address and the size,
// cheap to copy. Loops that read many pixels hold one by value, so that the
// compiler keeps all three in registers instead of reloading them through a
// reference after every write it cannot see through. Valid as long as the
// picture it came from. Copyable.
class TPixelView {
public:
    static constexpr std::uint32_t kColourMask = 0x00FFFFFFu;  // colour bits of a stored word

    TPixelView(const std::uint32_t* words, int width, int height) : words_(words), width_(width), height_(height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The colour at (x, y), or kNoPixel for any (x, y) outside the picture.
    ColourValue Pixel(int x, int y) const {
        // One branch for both axes; negative values wrap to huge unsigned ones.
        const bool inside = (static_cast<unsigned>(x) < static_cast<unsigned>(width_)) &
                            (static_cast<unsigned>(y) < static_cast<unsigned>(height_));
        return inside ? words_[static_cast<std::size_t>(y) * width_ + x] & kColourMask : kNoPixel;
    }

    // Raw storage words of row y (see TPixelSurface), Width() of them.
    // REQUIRES: 0 <= y < Height().
    const std::uint32_t* RowWords(int y) const { return words_ + static_cast<std::size_t>(y) * width_; }

private:
    const std::uint32_t* words_;
    int width_;
    int height_;
};

// A fixed-size raster of 24-bit pixels: the only way the rest of the program
// touches pixels. (0, 0) is the top-left pixel; x grows right, y grows down.
//
// Storage: one 32-bit word per pixel, rows top to bottom with no padding, each
// word 0xFF000000 | colour. In memory, on a little-endian machine, that is the
// bytes R, G, B, 0xFF: an RGBX image that a toolkit can wrap without copying.
// The buffer never moves while the surface lives; a move hands it over whole.
//
// Move-only: a copy would also copy the change notice, which belongs to
// whoever shows this picture.
class TPixelSurface {
public:
    // The largest width or height: a row's bytes must fit an int (StrideBytes),
    // and reads a few pixels past either edge must not overflow.
    static constexpr int kMaxSide = INT_MAX / 4;  // 536,870,911

    // A negative width or height counts as 0. Throws std::length_error for a
    // side above kMaxSide, std::bad_alloc when the pixels do not fit in memory.
    TPixelSurface(int width, int height, ColourValue colour = kWhite);

    // A surface whose pixels are not yet written, for a decoder that writes
    // every word of every row itself (through MutableRowWords) before anyone
    // reads one: no fill to pay for, no page touched twice. Throws as the
    // constructor does. A decoder that fails part way drops the surface.
    static TPixelSurface Unfilled(int width, int height);

    // A moved-from surface is 0 x 0.
    TPixelSurface(TPixelSurface&& other) noexcept;
    TPixelSurface& operator=(TPixelSurface&& other) noexcept;
    TPixelSurface(const TPixelSurface&) = delete;
    TPixelSurface& operator=(const TPixelSurface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The colour at (x, y), or kNoPixel for any (x, y) outside the picture.
    // Never fails, changes nothing; cheap enough to call once per pixel.
    ColourValue Pixel(int x, int y) const { return View().Pixel(x, y); }

    TPixelView View() const { return {words_.get(), width_, height_}; }

    // Paints every pixel with left <= x < right and top <= y < bottom, clipped
    // to the picture (any rectangle is safe, even inverted or far outside),
    // then sends the change notice with the clipped rectangle. A pixel holds
    // 24 bits, so the top byte of colour is dropped.
    void FillRect(int left, int top, int right, int bottom, ColourValue colour);

    // Paints the pixels of row y with colours, one per pixel, then sends the
    // change notice with the row. The top byte of each colour is dropped.
    // REQUIRES: 0 <= y < Height(), colours.size() == Width().
#if __cplusplus > 201703L  // the PDF reader's files, C++17 (formats/CMakeLists.txt), do without it
    void SetRow(int y, std::span<const ColourValue> colours);
#endif

    // Hands change the buffer, every row one after another (Width() x
    // Height() words), to rewrite in place, then sends the change notice
    // with the whole picture. Each word it leaves must be 0xFF000000 | colour.
    template <class TChange>
    void ChangeWords(TChange change) {
        change(words_.get(), WordCount());
        if (notice_) notice_(TRect{0, 0, width_, height_});
    }

    // Called after every fill with the pixels that may have changed
    // (possibly none), so that whoever shows the picture repaints just those.
    // Empty: none.
    void SetChangeNotice(std::function<void(const TRect& changed)> notice);

    // The whole buffer, for a toolkit image that wraps it.
    const std::uint32_t* Words() const { return words_.get(); }
    int StrideBytes() const { return width_ * static_cast<int>(sizeof(std::uint32_t)); }

    // Row y's Width() words, for a decoder to write in place. Each word it
    // leaves must be 0xFF000000 | colour; no change notice is sent.
    // REQUIRES: 0 <= y < Height().
    std::uint32_t* MutableRowWords(int y) {
        std::uint32_t* row = words_.get() + static_cast<std::size_t>(y) * width_;
        if (faultAhead_ && (row < faultedFrom_ || row >= faultedTo_)) FaultInAround(row);
        return row;
    }

    static constexpr std::uint32_t kOpaque = 0xFF000000u;  // the top byte of every stored word

private:
    struct TUnfilled {};
    struct TFreeWords {
        std::size_t bytes;  // the buffer's own size, which a reused one may exceed the picture's by
        void operator()(std::uint32_t* words) const;
    };
    TPixelSurface(int width, int height, TUnfilled);
    static std::uint32_t* AllocateWords(std::size_t& bytes, bool& freshlyMapped);
    void FaultInAround(const std::uint32_t* row);
    std::size_t WordCount() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<std::uint32_t[], TFreeWords> words_;
    std::function<void(const TRect&)> notice_;
    // A freshly mapped buffer's memory is faulted in a megabyte at a time
    // as a decoder reaches it (FaultInAround); [faultedFrom_, faultedTo_)
    // is the last such stretch.
    bool faultAhead_ = false;
    const std::uint32_t* faultedFrom_ = nullptr;
    const std::uint32_t* faultedTo_ = nullptr;
};

// While one lives on a thread, the pictures made and dropped on that thread
// share one buffer: a picture dropped leaves its buffer here, and the next
// picture made takes it when it is large enough, so that a run of pages of
// one size maps, faults and zeroes its memory once. A picture larger than
// the buffer kept frees it first and takes a larger one: the thread never
// holds more than its largest picture's buffer. Pictures under 4 MiB come
// from the heap and leave the kept buffer alone, so that an empty picture a
// page is about to be assigned to never takes the page's own. Its end frees
// what it keeps. For the command line's workers, each over many pictures; a thread
// without one frees each picture's buffer as the picture goes.
// Not copyable; one at a time on a thread.
class TPictureBufferReuse {
public:
    TPictureBufferReuse();
    ~TPictureBufferReuse();
    TPictureBufferReuse(const TPictureBufferReuse&) = delete;
    TPictureBufferReuse& operator=(const TPictureBufferReuse&) = delete;

    // The buffer kept now, in bytes; 0 when none.
    std::size_t KeptBytes() const { return bytes_; }

private:
    friend class TPixelSurface;
    std::uint32_t* words_ = nullptr;
    std::size_t bytes_ = 0;
};
