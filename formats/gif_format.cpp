// GIF through giflib: the first image on its screen. Data that ends early,
// an image that stops before its last pixel, or a colour that its palette
// lacks refuses the picture; nothing is made up for a missing pixel.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/format_detail.h"
#include "formats/picture_formats.h"

namespace {

// giflib takes an LZW code that its table does not yet hold for some
// pixels of its own making, and says nothing. This follows the image's
// bytes as giflib reads them, reading the codes as giflib does (their
// widths, clear codes, a full table), and notes such a code among those
// that make the image's pixels. It needs only each entry's length.
class TLzwCheck {
public:
    void Start(int minCodeSize, std::uint64_t pixels) {
        if (minCodeSize < 1 || minCodeSize > 11) return;  // giflib refuses these itself
        minSize_ = minCodeSize;
        clear_ = 1 << minCodeSize;
        pixelsLeft_ = pixels;
        active_ = true;
        blockLeft_ = 0;
        bits_ = 0, bitCount_ = 0;
        Clear();
    }
    bool Damaged() const { return damaged_; }

    void Feed(const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count && active_; ++i) {
            if (blockLeft_ == 0) {  // a sub-block's length; 0 ends the image's data
                blockLeft_ = bytes[i];
                active_ = blockLeft_ != 0;
                continue;
            }
            --blockLeft_;
            bits_ |= static_cast<std::uint32_t>(bytes[i]) << bitCount_;
            for (bitCount_ += 8; active_ && bitCount_ >= width_;) {
                const int code = static_cast<int>(bits_ & ((1u << width_) - 1));
                bits_ >>= width_;
                bitCount_ -= width_;
                if (running_ < kMaxCode + 2 && ++running_ > widthEnd_ && width_ < 12) widthEnd_ <<= 1, ++width_;
                Take(code);
            }
        }
    }

private:
    static constexpr int kMaxCode = 4095;
    static constexpr int kNone = -1;

    void Clear() {
        width_ = minSize_ + 1;
        widthEnd_ = 1 << width_;
        running_ = clear_ + 2;
        tableEnd_ = clear_ + 2;
        last_ = kNone;
    }

    void Take(int code) {
        if (code == clear_) return Clear();
        if (code == clear_ + 1) {  // the end of the data
            active_ = false;
            return;
        }
        const int slot = running_ - 2;  // the entry this code defines
        std::uint32_t length = 1;
        if (code > clear_) {
            if (code < tableEnd_) {
                length = lengths_[static_cast<std::size_t>(code)];
            } else if (code == slot && last_ != kNone) {
                length = LengthOf(last_) + 1;
            } else {
                damaged_ = true;
                active_ = false;
                return;
            }
        }
        if (last_ != kNone && slot >= tableEnd_ && slot <= kMaxCode) {
            lengths_[static_cast<std::size_t>(slot)] = LengthOf(last_) + 1;
            tableEnd_ = slot + 1;
        }
        last_ = code;
        if (length >= pixelsLeft_) active_ = false;  // what follows makes no pixel
        pixelsLeft_ -= std::min<std::uint64_t>(length, pixelsLeft_);
    }

    std::uint32_t LengthOf(int code) const { return code < clear_ ? 1 : lengths_[static_cast<std::size_t>(code)]; }

    bool active_ = false, damaged_ = false;
    int minSize_ = 0, clear_ = 0, width_ = 0, widthEnd_ = 0, running_ = 0, tableEnd_ = 0, last_ = kNone;
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::size_t blockLeft_ = 0;
    std::uint64_t pixelsLeft_ = 0;
    std::array<std::uint32_t, kMaxCode + 1> lengths_{};
};

struct TStream {
    TBufferedReader reader;
    std::exception_ptr readFailure;  // what the source threw, when it did
    bool ended = false;     // a read found fewer bytes than it asked for
    std::uint8_t lastByte = 0;  // after the image descriptor: its LZW code size
    TLzwCheck lzw;
};

int ReadFromSource(GifFileType* gif, GifByteType* buffer, int size) {
    auto& stream = *static_cast<TStream*>(gif->UserData);
    try {
        const auto wanted = static_cast<std::size_t>(std::max(size, 0));
        const std::size_t got = stream.reader.Read(buffer, wanted);
        stream.ended = stream.ended || got < wanted;
        if (got > 0) stream.lastByte = buffer[got - 1];
        stream.lzw.Feed(buffer, got);
        return static_cast<int>(got);
    } catch (...) {  // no exception may cross the C library: it is thrown again past it
        stream.readFailure = std::current_exception();
        return 0;
    }
}

[[noreturn]] void FailGif(int error, const TStream& stream) {
    if (stream.readFailure) std::rethrow_exception(stream.readFailure);
    // giflib names the part it was reading (a screen or image descriptor)
    // where the reason is that the data ran out.
    if (stream.ended && error != D_GIF_ERR_NOT_ENOUGH_MEM) Fail(kEndsEarly);
    switch (error) {
    case D_GIF_ERR_READ_FAILED: Fail(kEndsEarly);
    case D_GIF_ERR_NOT_GIF_FILE: Fail("not a GIF file");
    case D_GIF_ERR_NOT_ENOUGH_MEM: throw std::bad_alloc();
    case D_GIF_ERR_EOF_TOO_SOON: Fail("the GIF's image data stops before its last pixel");
    default: {
        const char* text = GifErrorString(error);
        Fail(std::string("the GIF data is damaged (") + (text ? text : "unknown error") + ")");
    }
    }
}

struct TCloseGif {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

constexpr std::uint32_t kWhiteWord = TPixelSurface::kOpaque | kWhite;

bool LooksLikeGif(std::span<const std::uint8_t> head) {
    return head.size() >= 6 && (std::memcmp(head.data(), "GIF87a", 6) == 0 || std::memcmp(head.data(), "GIF89a", 6) == 0);
}

TPixelSurface DecodeGif(TByteSource& source, const TDecodeLimits& limits) {
    TStream stream{TBufferedReader(source), {}, false, 0, {}};
    int error = 0;
    const std::unique_ptr<GifFileType, TCloseGif> file(DGifOpen(&stream, ReadFromSource, &error));
    if (!file) FailGif(error, stream);
    GifFileType* gif = file.get();
    const int screenWidth = gif->SWidth, screenHeight = gif->SHeight;
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) FailGif(gif->Error, stream);
        if (type == TERMINATE_RECORD_TYPE) Fail("the GIF holds no picture");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) FailGif(gif->Error, stream);
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) FailGif(gif->Error, stream);
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) Fail("the GIF data is damaged (an unknown record)");
        break;
    }
    // Only now, with an image to come, is the screen worth allocating.
    if (DGifGetImageDesc(gif) == GIF_ERROR) FailGif(gif->Error, stream);
    CheckPictureSize(static_cast<std::uint64_t>(std::max(screenWidth, 0)), static_cast<std::uint64_t>(std::max(screenHeight, 0)), limits);
    const GifImageDesc& image = gif->Image;
    const int left = image.Left, top = image.Top, width = image.Width, height = image.Height;
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || left > screenWidth - width || top > screenHeight - height)
        Fail("the GIF data is damaged (its image lies outside its screen)");
    // The descriptor's last byte read is the LZW code size; the data follows.
    stream.lzw.Start(stream.lastByte, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    const ColorMapObject* colours = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (!colours || colours->ColorCount <= 0) Fail("the GIF data is damaged (it has no colours)");
    std::vector<std::uint32_t> palette(256, 0);  // 0: a colour the palette lacks
    for (int i = 0; i < std::min(colours->ColorCount, 256); ++i) {
        const GifColorType& c = colours->Colors[i];
        palette[static_cast<std::size_t>(i)] = TPixelSurface::kOpaque | static_cast<std::uint32_t>(c.Blue) << 16 | c.Green << 8 | c.Red;
    }
    if (transparent >= 0) palette[static_cast<std::size_t>(transparent)] = kWhiteWord;  // laid over white

    TPixelSurface picture = TPixelSurface::Unfilled(screenWidth, screenHeight);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(height));
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    // Interlaced rows come every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    const int passes = image.Interlace ? 4 : 1;
    int done = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int r = image.Interlace ? starts[pass] : 0; r < height; r += image.Interlace ? steps[pass] : 1) {
            if (DGifGetLine(gif, line.data(), width) == GIF_ERROR) FailGif(gif->Error, stream);
            if (stream.lzw.Damaged()) Fail("the GIF's image data is damaged");
            std::uint32_t* out = picture.MutableRowWords(top + r) + left;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t word = palette[line[static_cast<std::size_t>(x)]];
                if (word == 0) Fail("the GIF data is damaged (a colour beyond its palette)");
                out[x] = word;
            }
            if (++done % 64 == 0) ReportDone(limits.progress, static_cast<std::uint64_t>(done));
        }
    }
    // What the image leaves of its screen is transparent: white. Filled last,
    // so that an image with no data is refused before a page is touched.
    for (int y = 0; y < screenHeight; ++y) {
        std::uint32_t* row = picture.MutableRowWords(y);
        if (y < top || y >= top + height) {
            std::fill(row, row + screenWidth, kWhiteWord);
        } else {
            std::fill(row, row + left, kWhiteWord);
            std::fill(row + left + width, row + screenWidth, kWhiteWord);
        }
    }
    ReportDone(limits.progress, static_cast<std::uint64_t>(height));
    return picture;
}

}  // namespace

extern const TPictureFormat kGifFormat{"GIF", LooksLikeGif, DecodeGif, nullptr, nullptr};
