// Every way the program decodes a picture, over small files of each format
// (the fuzz targets' seeds): a file cut anywhere is either refused with a
// reason, or (cut only in what follows the last pixel) the very same picture.
// Nothing is ever made up for a missing byte.

#include "formats/picture_formats.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/picture/user_error.h"
#include "tests/support/png_chunks.h"
#include "tests/formats/gif_blocks.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::filesystem::path> Seeds() {
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_SEEDS)) seeds.push_back(entry.path());
    return seeds;
}

const TPictureFormat* FormatOfBytes(const TBytes& bytes, std::size_t size, std::string_view extension = {}) {
    return FormatOf(std::span(bytes.data(), std::min(size, kFormatHeadBytes)), extension);
}

// The first size bytes, as the reader decodes them: by the row their first
// bytes call for, when that row decodes itself.
TPixelSurface Decode(const TBytes& bytes, std::size_t size, std::uint64_t maxPixels = UINT64_MAX) {
    TMemorySource source(std::span(bytes.data(), size));
    const TPictureFormat* format = FormatOfBytes(bytes, size);
    if (!format || !format->decode) throw TUserError("not a format decoded here");
    return format->decode(source, {.maxPixels = maxPixels});
}

bool SamePixels(const TPixelSurface& a, const TPixelSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

// Every row either decodes or is checked before Qt decodes, never both, and
// names itself apart from the others.
TEST(PictureFormats, EachRowDecodesOrChecksAndHasANameOfItsOwn) {
    std::set<std::string> names;
    for (const TPictureFormat* format : PictureFormats()) {
        ASSERT_NE(format->name, nullptr);
        SCOPED_TRACE(format->name);
        EXPECT_TRUE(names.insert(format->name).second);
        EXPECT_NE(format->recognise, nullptr);
        EXPECT_NE(format->decode == nullptr, format->check == nullptr);
    }
    EXPECT_GE(names.size(), 6u);
}

// Each seed is told by its bytes alone as what its name says; what no row
// knows is left to Qt's readers. A name counts only where no bytes match.
TEST(PictureFormats, TellsEachFileByItsBytes) {
    const std::map<std::string, const char*> rowOf{
        {".bmp", "bitmap"}, {".png", "PNG"},         {".jpg", "JPEG"},           {".gif", "GIF"},
        {".pbm", "PBM, PGM or PPM"}, {".pgm", "PBM, PGM or PPM"}, {".ppm", "PBM, PGM or PPM"}, {".xbm", "X bitmap"},
        {".ico", "Windows icon"},  {".xpm", "XPM"}, {".tif", "TIFF"}, {".pdf", "PDF"}};
    int files = 0;
    for (const auto& path : Seeds()) {
        const auto row = rowOf.find(path.extension().string());
        if (row == rowOf.end()) continue;  // an input a fuzz target once failed on
        SCOPED_TRACE(path.filename().string());
        ++files;
        const TBytes bytes = FileBytes(path);
        int recognising = 0;  // rows are tried in order, but no two take the same bytes
        for (const TPictureFormat* each : PictureFormats())
            recognising += each->recognise(std::span(bytes.data(), std::min(bytes.size(), kFormatHeadBytes)));
        EXPECT_EQ(recognising, row->second ? 1 : 0);
        const TPictureFormat* format = FormatOfBytes(bytes, bytes.size(), "bmp");
        if (row->second) {
            ASSERT_NE(format, nullptr);
            EXPECT_STREQ(format->name, row->second);
        } else {
            // Bytes no row knows, named .bmp: the bitmap decoder's to refuse, with its reason.
            ASSERT_NE(format, nullptr);
            EXPECT_STREQ(format->name, "bitmap");
            EXPECT_EQ(FormatOfBytes(bytes, bytes.size()), nullptr);
            EXPECT_EQ(FormatOfBytes(bytes, bytes.size(), "png"), nullptr);
        }
    }
    EXPECT_GE(files, 30);
    const TBytes text{'h', 'e', 'l', 'l', 'o'};
    EXPECT_STREQ(FormatOfBytes(text, text.size(), "BMP")->name, "bitmap");
    EXPECT_STREQ(FormatOfBytes(text, text.size(), "bMp")->name, "bitmap");
    EXPECT_EQ(FormatOfBytes(text, text.size(), "bmpx"), nullptr);
    EXPECT_EQ(FormatOfBytes(text, 0, ""), nullptr);
}

TEST(PictureDecoders, AFileCutAnywhereIsRefusedOrTheSamePicture) {
    int files = 0;
    for (const auto& path : Seeds()) {
        const TBytes bytes = FileBytes(path);
        const TPictureFormat* format = FormatOfBytes(bytes, bytes.size());
        if (!format || !format->decode) continue;
        TPixelSurface whole(0, 0);
        try {
            whole = Decode(bytes, bytes.size());
        } catch (const TUserError&) {
            continue;  // a seed that is refused whole (damaged on purpose)
        }
        SCOPED_TRACE(path.filename().string());
        ++files;
        std::size_t refused = 0;
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            try {
                const TPixelSurface cut = Decode(bytes, size);
                EXPECT_TRUE(SamePixels(cut, whole)) << "cut to " << size << " of " << bytes.size() << " bytes";
            } catch (const TUserError& e) {
                EXPECT_STRNE(e.what(), "") << size;
                ++refused;
            }
        }
        // Only closing marks may go missing: a PNG's last chunk, a GIF's last
        // byte; a PDF's cross-reference table and trailer, after its last
        // object, which qpdf rebuilds from the objects, and a last object
        // that only dates the document, which no page needs.
        std::size_t closing = 12;
        if (std::string_view(format->name) == "PDF") {
            const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            std::size_t tail = text.rfind("endobj");
            const std::size_t before = text.rfind("endobj", tail - 1);
            const std::string_view last = text.substr(before, tail - before);
            if (last.find("/CreationDate") != last.npos || last.find("/ModDate") != last.npos) tail = before;
            closing += bytes.size() - tail;
        }
        EXPECT_GE(refused + closing, bytes.size());
    }
    EXPECT_GE(files, 11);  // bitmaps, PNGs, JPEGs, GIFs, PBMs, PGMs, PPMs, TIFFs and PDFs
}

// Every decoder refuses a picture one pixel over the limit in the same words,
// before it allocates, and reads it at the limit.
TEST(PictureDecoders, SayAPictureIsTooLargeInOneWording) {
    std::set<std::string> formats;
    for (const auto& path : Seeds()) {
        const TBytes bytes = FileBytes(path);
        const TPictureFormat* format = FormatOfBytes(bytes, bytes.size());
        if (!format || !format->decode) continue;
        TPixelSurface whole(0, 0);
        try {
            whole = Decode(bytes, bytes.size());
        } catch (const TUserError&) {
            continue;
        }
        SCOPED_TRACE(path.filename().string());
        formats.insert(format->name);
        const std::uint64_t pixels = static_cast<std::uint64_t>(whole.Width()) * static_cast<std::uint64_t>(whole.Height());
        EXPECT_TRUE(SamePixels(Decode(bytes, bytes.size(), pixels), whole));
        try {
            Decode(bytes, bytes.size(), pixels - 1);
            ADD_FAILURE() << "read past its limit";
        } catch (const TUserError& e) {
            // The size as the file states it: a JPEG turned by its EXIF orientation states it the other way round.
            const std::string w = std::to_string(whole.Width()), h = std::to_string(whole.Height());
            const std::string limit = " is more than the largest picture, " + std::to_string(pixels - 1) + " pixels";
            EXPECT_TRUE(e.what() == w + " x " + h + limit || e.what() == h + " x " + w + limit) << e.what();
        }
    }
    EXPECT_EQ(formats.size(), 7u);  // bitmap, PNG, JPEG, GIF, PBM/PGM/PPM, TIFF, PDF
}

// Bytes in memory whose reading fails at the first read that passes `after`
// bytes, with what fail throws: a disk's failure (TUserError), or a fault.
class TFailingSource final : public TByteSource {
public:
    TFailingSource(std::span<const std::uint8_t> bytes, std::size_t after, std::function<void()> fail)
        : bytes_(bytes), after_(after), fail_(std::move(fail)) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        if (position_ + size > after_) fail_();
        const std::size_t count = std::min(size, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }
    std::optional<std::uint64_t> Remaining() const override { return bytes_.size() - position_; }
    std::optional<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        if (offset + size > after_) fail_();
        if (offset >= bytes_.size()) return 0;
        const std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, count);
        return count;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t after_, position_ = 0;
    std::function<void()> fail_;
};

// What the source throws comes out of every decoder as it was thrown, also
// through the C libraries' callbacks: a disk's failure stays the reason, and
// a fault of the program never becomes one.
TEST(PictureDecoders, PassOnWhatTheirSourceThrows) {
    std::set<std::string> formats;
    for (const auto& path : Seeds()) {
        const TBytes bytes = FileBytes(path);
        const TPictureFormat* format = FormatOfBytes(bytes, bytes.size());
        if (!format || !format->decode) continue;
        SCOPED_TRACE(path.filename().string());
        formats.insert(format->name);
        for (const std::size_t after : {std::size_t{0}, bytes.size() / 2}) {
            TFailingSource failing(bytes, after, [] { throw std::logic_error("a promise broken"); });
            EXPECT_THROW(format->decode(failing, {}), std::logic_error) << after;
            TFailingSource reasoned(bytes, after, [] { throw TUserError("reading failed: Input/output error"); });
            try {
                format->decode(reasoned, {});
                ADD_FAILURE() << "decoded";
            } catch (const TUserError& e) {
                EXPECT_STREQ(e.what(), "reading failed: Input/output error") << after;
            }
        }
    }
    EXPECT_EQ(formats.size(), 7u);
}

// A file that shrinks while it is read: its size, told at the start, is
// more than its bytes turn out to be.
class TShrinkingSource final : public TByteSource {
public:
    TShrinkingSource(std::span<const std::uint8_t> bytes, std::size_t told) : bytes_(bytes), told_(told) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        const std::size_t count = std::min(size, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }
    std::optional<std::uint64_t> Remaining() const override { return told_ - position_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t told_, position_ = 0;
};

TEST(PictureDecoders, SayWhenABitmapShrankWhileItWasRead) {
    const TBytes whole = FileBytes(std::filesystem::path(FUZZ_SEEDS) / "4x3_padding.bmp");
    const TBytes cut(whole.begin(), whole.end() - 5);
    TShrinkingSource source(cut, whole.size());
    try {
        FormatOfBytes(whole, whole.size())->decode(source, {});
        ADD_FAILURE() << "decoded";
    } catch (const TUserError& e) {
        EXPECT_STREQ(e.what(), ("bitmap: the file changed while it was read (it became shorter than " +
                                std::to_string(whole.size()) + " bytes)").c_str());
    }
}

// Every byte of a PNG is covered by its signature or a chunk's CRC: no
// damaged byte goes unnoticed, not even in the last chunk of pixel data.
TEST(PictureDecoders, APngWithAnyByteDamagedIsRefused) {
    int files = 0;
    for (const auto& path : Seeds()) {
        const TBytes bytes = FileBytes(path);
        if (path.extension() != ".png") continue;
        SCOPED_TRACE(path.filename().string());
        ++files;
        ASSERT_NO_THROW(Decode(bytes, bytes.size()));
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            TBytes damaged = bytes;
            damaged[at] ^= 0x10;
            EXPECT_THROW(Decode(damaged, damaged.size()), TUserError) << "byte " << at;
        }
    }
    EXPECT_GE(files, 5);
}

// Small pictures made here, 14 by 14 with a 10 by 10 square of colour 1
// (or of the index given) on colour 0, whole or damaged one way.

constexpr int kSide = 14;
bool InSquare(int x, int y) { return x >= 2 && x < 12 && y >= 2 && y < 12; }

// An 8-bit indexed PNG with a two-colour palette (white, black), every
// chunk's CRC right; squareIndex 5 lies beyond the palette.
TBytes IndexedPng(std::uint8_t squareIndex, bool breakAdler) {
    TBytes rows;
    for (int y = 0; y < kSide; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < kSide; ++x) rows.push_back(InSquare(x, y) ? squareIndex : 0);
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    TBytes idat(size);
    EXPECT_EQ(compress(idat.data(), &size, rows.data(), static_cast<uLong>(rows.size())), Z_OK);
    idat.resize(size);
    if (breakAdler) idat.back() ^= 0x01;
    TBytes png = kPngSignature;
    TBytes ihdr;
    AppendBig32(ihdr, kSide);
    AppendBig32(ihdr, kSide);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    AppendPngChunk(png, "IHDR", ihdr);
    AppendPngChunk(png, "PLTE", {0xFF, 0xFF, 0xFF, 0, 0, 0});
    AppendPngChunk(png, "IDAT", idat);
    AppendPngChunk(png, "IEND", {});
    return png;
}

// A GIF whose LZW data is 3-bit codes throughout: a clear code before
// every two pixels. badCode replaces code 50 (a pixel) when not 0: code 7 is
// not in the table, whose next free code is 6.
TBytes TwoColourGif(int badCode) {
    std::vector<int> codes;
    for (int i = 0; i < kSide * kSide; i += 2) {
        codes.push_back(4);
        for (int j = i; j < i + 2; ++j) codes.push_back(InSquare(j % kSide, j / kSide) ? 1 : 0);
    }
    codes.push_back(5);
    if (badCode != 0) codes[50] = badCode;
    TBytes data;
    std::uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits |= static_cast<std::uint32_t>(code) << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<std::uint8_t>(bits));
    }
    if (count > 0) data.push_back(static_cast<std::uint8_t>(bits));
    TBytes gif{'G', 'I', 'F', '8', '9', 'a', kSide, 0, kSide, 0, 0xF1, 0, 0,
               0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
               ',', 0, 0, 0, 0, kSide, 0, kSide, 0, 0, 2};
    EndGif(gif, data);
    return gif;
}

// Damage that a decoder could take for a picture: each is refused, while
// the same file undamaged is the black square on white.
TEST(PictureDecoders, ADamagedFileThatStillDecodesIsRefused) {
    struct Case {
        const char* name;
        TBytes whole, damaged;
        const char* reason;
    };
    const Case cases[] = {
        {"PNG with a wrong Adler-32 (CRCs right)", IndexedPng(1, false), IndexedPng(1, true), "damaged"},
        {"PNG with an index beyond its palette", IndexedPng(1, false), IndexedPng(5, false), "palette does not have"},
        {"GIF with an LZW code not yet defined", TwoColourGif(0), TwoColourGif(7), "image data is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPixelSurface whole = Decode(c.whole, c.whole.size());
        ASSERT_EQ(whole.Width(), kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                ASSERT_EQ(whole.Pixel(x, y) & 0xFFFFFFu, InSquare(x, y) ? 0u : 0xFFFFFFu) << x << "," << y;
        try {
            Decode(c.damaged, c.damaged.size());
            ADD_FAILURE() << "decoded";
        } catch (const TUserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
