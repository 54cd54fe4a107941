// Every way the program decodes a picture, over small files of each format
// (the fuzz targets' seeds): a file cut anywhere is either refused with a
// reason, or (cut only in what follows the last pixel) the very same picture.
// Nothing is ever made up for a missing byte.

#include "formats/picture_decoder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TPixelSurface Decode(const TBytes& bytes, std::size_t size) {
    TMemorySource source(std::span(bytes.data(), size));
    const TPictureFormat format = FormatOfHead(std::span(bytes.data(), std::min<std::size_t>(size, 16)));
    if (format == TPictureFormat::Other) throw std::runtime_error("not a format decoded here");
    return DecodePictureFrom(source, format, {});
}

bool SamePixels(const TPixelSurface& a, const TPixelSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

TEST(PictureDecoders, AFileCutAnywhereIsRefusedOrTheSamePicture) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_SEEDS)) {
        const TBytes bytes = FileBytes(entry.path());
        const TPictureFormat format = FormatOfHead(std::span(bytes.data(), std::min<std::size_t>(bytes.size(), 16)));
        if (format == TPictureFormat::Other) continue;
        TPixelSurface whole(0, 0);
        try {
            whole = Decode(bytes, bytes.size());
        } catch (const std::runtime_error&) {
            continue;  // a seed that is refused whole (damaged on purpose)
        }
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        std::size_t refused = 0;
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            try {
                const TPixelSurface cut = Decode(bytes, size);
                EXPECT_TRUE(SamePixels(cut, whole)) << "cut to " << size << " of " << bytes.size() << " bytes";
            } catch (const std::runtime_error& e) {
                EXPECT_STRNE(e.what(), "") << size;
                ++refused;
            }
        }
        // Only closing marks may go missing: a PNG's last chunk, a GIF's last byte.
        EXPECT_GE(refused + 12, bytes.size());
    }
    EXPECT_GE(files, 10);  // bitmaps, PNGs, JPEGs and GIFs
}

// Every byte of a PNG is covered by its signature or a chunk's CRC: no
// damaged byte goes unnoticed, not even in the last chunk of pixel data.
TEST(PictureDecoders, APngWithAnyByteDamagedIsRefused) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_SEEDS)) {
        const TBytes bytes = FileBytes(entry.path());
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        ASSERT_NO_THROW(Decode(bytes, bytes.size()));
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            TBytes damaged = bytes;
            damaged[at] ^= 0x10;
            EXPECT_THROW(Decode(damaged, damaged.size()), std::runtime_error) << "byte " << at;
        }
    }
    EXPECT_GE(files, 5);
}

// Small pictures made here, 14 by 14 with a 10 by 10 square of colour 1
// (or of the index given) on colour 0, whole or damaged one way.

void AppendBig32(TBytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AppendChunk(TBytes& png, const char* type, const TBytes& data) {
    AppendBig32(png, static_cast<std::uint32_t>(data.size()));
    TBytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    AppendBig32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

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
    TBytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes ihdr;
    AppendBig32(ihdr, kSide);
    AppendBig32(ihdr, kSide);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    AppendChunk(png, "IHDR", ihdr);
    AppendChunk(png, "PLTE", {0xFF, 0xFF, 0xFF, 0, 0, 0});
    AppendChunk(png, "IDAT", idat);
    AppendChunk(png, "IEND", {});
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
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        gif.push_back(static_cast<std::uint8_t>(n));
        gif.insert(gif.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    gif.insert(gif.end(), {0, ';'});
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
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
