// The colours the PNG decoder makes, worked by hand: 16-bit samples rounded
// (not cut) to 8 bits, a tRNS chunk's transparent colour laid over white,
// and a picture large and random enough that its reads cross the reader's
// buffer many times, read back pixel for pixel. Rows in order and
// the rest are read by different code (ours and libspng's): every filter at
// every pixel size must give the same picture through both, and what
// follows the pixels is judged as the chunks before them are.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"
#include "formats/picture_formats.h"
#include "formats/png/png_two_readers.h"
#include "tests/support/png_chunks.h"
#include "tests/support/simd_targets.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

enum TColourType : std::uint8_t { kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6 };

int Channels(TColourType type) { return type == kRgb ? 3 : type == kGreyAlpha ? 2 : type == kRgba ? 4 : 1; }

// What a PNG holds, before it is written: samples row by row, channel by
// channel, each at most 2^depth - 1.
struct TPngPicture {
    int width = 0, height = 0;
    TColourType type = kGrey;
    int depth = 8;
    std::vector<std::uint16_t> samples{};
    TBytes palette{};  // PLTE's bytes, R G B a colour
    TBytes trns{};     // tRNS's bytes; none when empty
    bool interlaced = false;
    std::size_t idatBytes = 0;  // the largest IDAT chunk; 0: one chunk
    TBytes filters{};           // each row's filter, in turn; none: 0 for all
};

int BytesPerPixel(const TPngPicture& p) { return std::max(1, Channels(p.type) * p.depth / 8); }

std::uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters row (its filter byte first) against prior, the unfiltered row
// above without its filter byte (empty above a pass's first row).
void Filter(TBytes& row, const TBytes& prior, std::uint8_t filter, int bpp) {
    row[0] = filter;
    const TBytes raw(row.begin() + 1, row.end());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const int a = i >= static_cast<std::size_t>(bpp) ? raw[i - bpp] : 0;
        const int b = prior.empty() ? 0 : prior[i];
        const int c = i >= static_cast<std::size_t>(bpp) && !prior.empty() ? prior[i - bpp] : 0;
        const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? PaethPredictor(a, b, c) : 0;
        row[i + 1] = static_cast<std::uint8_t>(raw[i] - predicted);
    }
}

// Row y's samples from column left every step-th, packed at depth bits
// (high bits first; 16-bit big-endian) behind a filter byte of 0.
TBytes PackedRow(const TPngPicture& p, int y, int left, int step) {
    const int channels = Channels(p.type);
    TBytes row{0};
    int bits = 0;
    for (int x = left; x < p.width; x += step)
        for (int c = 0; c < channels; ++c) {
            const std::uint16_t v = p.samples[(static_cast<std::size_t>(y) * p.width + x) * channels + c];
            if (p.depth == 16) {
                row.push_back(static_cast<std::uint8_t>(v >> 8));
                row.push_back(static_cast<std::uint8_t>(v));
            } else if (p.depth == 8) {
                row.push_back(static_cast<std::uint8_t>(v));
            } else {
                if (bits % 8 == 0) row.push_back(0);
                row.back() = static_cast<std::uint8_t>(row.back() | v << (8 - p.depth - bits % 8));
                bits += p.depth;
            }
        }
    return row;
}

// The zlib stream of the picture's rows, filtered as p.filters says.
TBytes ZlibRows(const TPngPicture& p) {
    TBytes raw;
    std::size_t rowsDone = 0;
    // Adam7's passes: where each starts and how far it steps, across and down.
    const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int pass = p.interlaced ? 0 : 6; pass < 7; ++pass) {
        const int left = p.interlaced ? x0[pass] : 0, step = p.interlaced ? dx[pass] : 1;
        const int top = p.interlaced ? y0[pass] : 0, down = p.interlaced ? dy[pass] : 1;
        if (left >= p.width) continue;
        TBytes prior;
        for (int y = top; y < p.height; y += down) {
            TBytes row = PackedRow(p, y, left, step);
            const TBytes unfiltered(row.begin() + 1, row.end());
            if (!p.filters.empty()) Filter(row, prior, p.filters[rowsDone++ % p.filters.size()], BytesPerPixel(p));
            raw.insert(raw.end(), row.begin(), row.end());
            prior = unfiltered;
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    TBytes zlib(size);
    EXPECT_EQ(compress(zlib.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    zlib.resize(size);
    return zlib;
}

// The PNG file: header, PLTE and tRNS when given, zlib's bytes in IDAT
// chunks of p.idatBytes, the chunks of after (each whole, CRC and all),
// and IEND.
TBytes PngBytes(const TPngPicture& p, const TBytes& zlib, const TBytes& after = {}) {
    TBytes png = kPngSignature;
    TBytes ihdr;
    AppendBig32(ihdr, static_cast<std::uint32_t>(p.width));
    AppendBig32(ihdr, static_cast<std::uint32_t>(p.height));
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(p.depth), p.type, 0, 0, static_cast<std::uint8_t>(p.interlaced ? 1 : 0)});
    AppendPngChunk(png, "IHDR", ihdr);
    if (!p.palette.empty()) AppendPngChunk(png, "PLTE", p.palette);
    if (!p.trns.empty()) AppendPngChunk(png, "tRNS", p.trns);
    const std::size_t piece = p.idatBytes ? p.idatBytes : zlib.size();
    for (std::size_t at = 0; at < zlib.size(); at += piece)
        AppendPngChunk(png, "IDAT", TBytes(zlib.begin() + static_cast<std::ptrdiff_t>(at),
                                        zlib.begin() + static_cast<std::ptrdiff_t>(std::min(at + piece, zlib.size()))));
    png.insert(png.end(), after.begin(), after.end());
    AppendPngChunk(png, "IEND", {});
    return png;
}

TBytes PngBytes(const TPngPicture& p) { return PngBytes(p, ZlibRows(p)); }

TPixelSurface Decode(const TBytes& png) {
    const TPictureFormat* format = FormatOf(std::span(png.data(), std::min(png.size(), kFormatHeadBytes)));
    EXPECT_TRUE(format && std::string(format->name) == "PNG");
    TMemorySource source(png);
    return format->decode(source, {});
}

std::vector<ColourValue> Row(const TPixelSurface& picture) {
    std::vector<ColourValue> row;
    for (int x = 0; x < picture.Width(); ++x) row.push_back(picture.Pixel(x, 0));
    return row;
}

// One row of pixels, each sample given; colours are 0x00BBGGRR.
struct TRowCase {
    const char* name;
    TColourType type;
    int depth;
    std::vector<std::uint16_t> samples;
    TBytes palette, trns;
    bool interlaced;
    std::vector<ColourValue> colours;
};

void ExpectRows(const std::vector<TRowCase>& cases) {
    for (const TRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TPngPicture picture{.width = static_cast<int>(c.colours.size()), .height = 1, .type = c.type, .depth = c.depth,
                                  .samples = c.samples, .palette = c.palette, .trns = c.trns, .interlaced = c.interlaced, .idatBytes = 0};
        ASSERT_EQ(c.samples.size(), c.colours.size() * static_cast<std::size_t>(Channels(c.type)));
        try {
            EXPECT_EQ(Row(Decode(PngBytes(picture))), c.colours);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// A 16-bit sample v becomes the 8-bit value nearest v / 257. Each value is
// chosen away from halfway, where cutting (v >> 8) gives another answer:
//   100 / 257 =   0.39 -> 0    (cut 0)
//   200 / 257 =   0.78 -> 1    (cut 0: black where the picture is not)
//   448 / 257 =   1.74 -> 2    (cut 1)
//  4848 / 257 =  18.86 -> 19   (cut 18)
// 65280 / 257 = 254.01 -> 254  (cut 255)
// Alpha is rounded too, then laid over white: (v a + 255 (255 - a) + 127) / 255.
//   alpha 65280 -> 254: black over white (255 + 127) / 255 = 1  (cut: 255, black)
//   alpha   200 -> 1:   black over white (64770 + 127) / 255 = 254  (cut: 0, white)
TEST(PngColours, SixteenBitSamplesAreRoundedNotCut) {
    ExpectRows({
        {"grey", kGrey, 16, {0, 100, 200, 4848, 65280, 65535}, {}, {}, false,
         {0x000000, 0x000000, 0x010101, 0x131313, 0xFEFEFE, 0xFFFFFF}},
        {"grey, interlaced", kGrey, 16, {0, 100, 200, 4848, 65280, 65535, 200, 448, 4848}, {}, {}, true,
         {0x000000, 0x000000, 0x010101, 0x131313, 0xFEFEFE, 0xFFFFFF, 0x010101, 0x020202, 0x131313}},
        {"RGB", kRgb, 16, {200, 4848, 65280, 100, 100, 200, 100, 100, 100, 65535, 0, 448}, {}, {}, false,
         {0xFE1301, 0x010000, 0x000000, 0x0200FF}},
        {"grey with alpha", kGreyAlpha, 16, {0, 65280, 0, 200, 4848, 65535}, {}, {}, false, {0x010101, 0xFEFEFE, 0x131313}},
        {"RGBA", kRgba, 16, {0, 0, 0, 65280, 200, 4848, 65280, 65535, 0, 0, 0, 200}, {}, {}, false, {0x010101, 0xFE1301, 0xFEFEFE}},
    });
}

// tRNS names the colour (grey or RGB, at the file's own depth) or the alpha
// of each palette entry that is transparent: such black lies over white and
// is white, never black. Alpha 128 over white: (255 * 127 + 127) / 255 = 127.
TEST(PngColours, ATransparentColourOfTrnsIsWhite) {
    const TBytes palette{0, 0, 0, 255, 255, 255, 0, 0, 0, 10, 20, 30};  // black, white, black, a colour
    const TBytes alphas{0, 255, 128};                                   // the fourth entry opaque
    ExpectRows({
        {"grey, black transparent", kGrey, 8, {0, 255, 1, 0, 128}, {}, {0, 0}, false, {0xFFFFFF, 0xFFFFFF, 0x010101, 0xFFFFFF, 0x808080}},
        {"2-bit grey, black transparent", kGrey, 2, {0, 1, 2, 3, 0}, {}, {0, 0}, false, {0xFFFFFF, 0x555555, 0xAAAAAA, 0xFFFFFF, 0xFFFFFF}},
        {"RGB, black transparent", kRgb, 8, {0, 0, 0, 0, 0, 1, 255, 255, 255, 1, 0, 0, 0, 0, 0}, {}, {0, 0, 0, 0, 0, 0}, false,
         {0xFFFFFF, 0x010000, 0xFFFFFF, 0x000001, 0xFFFFFF}},
        {"RGB, black transparent, interlaced", kRgb, 8, {0, 0, 0, 0, 0, 1, 255, 255, 255, 1, 0, 0, 0, 0, 0}, {}, {0, 0, 0, 0, 0, 0}, true,
         {0xFFFFFF, 0x010000, 0xFFFFFF, 0x000001, 0xFFFFFF}},
        {"palette of 4 at 8 bits (short)", kIndexed, 8, {0, 1, 2, 3, 0}, palette, alphas, false,
         {0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0x1E140A, 0xFFFFFF}},
        {"palette of 4 at 2 bits (full)", kIndexed, 2, {0, 1, 2, 3, 0}, palette, alphas, false,
         {0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0x1E140A, 0xFFFFFF}},
        {"palette of 4 at 4 bits (short), interlaced", kIndexed, 4, {0, 1, 2, 3, 0, 1, 2, 3, 0}, palette, alphas, true,
         {0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0x1E140A, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0x1E140A, 0xFFFFFF}},
        {"palette of 4 at 8 bits (short), interlaced", kIndexed, 8, {0, 1, 2, 3, 0, 1, 2, 3, 0}, palette, alphas, true,
         {0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0x1E140A, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0x1E140A, 0xFFFFFF}},
        // The key is matched at 16 bits: 1 is not 0, though both round to 0.
        {"16-bit grey, black transparent", kGrey, 16, {0, 200, 1, 65535}, {}, {0, 0}, false, {0xFFFFFF, 0x010101, 0x000000, 0xFFFFFF}},
        {"16-bit grey, 1 transparent", kGrey, 16, {0, 1, 257, 65535}, {}, {0, 1}, false, {0x000000, 0xFFFFFF, 0x010101, 0xFFFFFF}},
        {"16-bit RGB, black transparent", kRgb, 16, {0, 0, 0, 0, 0, 200, 0, 0, 1, 65535, 65535, 65535}, {}, {0, 0, 0, 0, 0, 0}, false,
         {0xFFFFFF, 0x010000, 0x000000, 0xFFFFFF}},
    });
}

// A random-colour picture of some 480 KB, which no compression shrinks:
// the decoder's reads cross its reader's 64 KB buffer several times, in one
// IDAT chunk and in chunks of an odd size whose headers fall anywhere.
TEST(PngColours, ALargeRandomPictureIsReadPixelForPixel) {
    constexpr int kWidth = 400, kHeight = 401;
    std::mt19937 random(481);
    TPngPicture picture;
    picture.width = kWidth, picture.height = kHeight, picture.type = kRgb;
    for (int i = 0; i < 3 * kWidth * kHeight; ++i) picture.samples.push_back(static_cast<std::uint16_t>(random() & 0xFF));
    for (const std::size_t idatBytes : {std::size_t{0}, std::size_t{8191}, std::size_t{65529}}) {
        picture.idatBytes = idatBytes;
        const TBytes png = PngBytes(picture);
        SCOPED_TRACE(testing::Message() << png.size() << " bytes, IDAT chunks of " << idatBytes);
        ASSERT_GT(png.size(), 7u * 64 * 1024);
        const TPixelSurface read = Decode(png);
        ASSERT_EQ(read.Width(), kWidth);
        ASSERT_EQ(read.Height(), kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint16_t* s = &picture.samples[3 * (static_cast<std::size_t>(y) * kWidth + x)];
                ASSERT_EQ(read.Pixel(x, y), ColourValue(s[2]) << 16 | ColourValue(s[1]) << 8 | s[0]) << x << "," << y;
            }
    }
}

void ExpectEveryFilterAtEveryPixelSizeAsLibspng() {
    std::mt19937 random(37);
    const std::vector<TBytes> filterings{{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}};
    for (const TColourType type : {kGrey, kGreyAlpha, kRgb, kRgba})
        for (const int depth : {8, 16}) {
            TPngPicture picture{.width = 37, .height = 7, .type = type, .depth = depth};
            for (int i = 0; i < picture.width * picture.height * Channels(type); ++i) {
                // Alpha mostly opaque, as in most files, so that both an
                // opaque row and rows with transparency come up.
                const bool alpha = (type == kGreyAlpha || type == kRgba) && (i + 1) % Channels(type) == 0;
                const std::uint16_t most = depth == 16 ? 0xFFFF : 0xFF;
                picture.samples.push_back(alpha && i / (picture.width * Channels(type)) % 2 == 0 ? most
                                                                                               : static_cast<std::uint16_t>(random() & most));
            }
            for (const TBytes& filters : filterings) {
                picture.filters = filters;
                SCOPED_TRACE(testing::Message() << "colour type " << int(type) << ", " << depth << " bits, filters "
                                                << testing::PrintToString(filters));
                const TBytes png = PngBytes(picture);
                const TPixelSurface read = Decode(png);
                TMemorySource source(png);
                const TPixelSurface expected = DecodePngByLibspngAlone(source, {});
                for (int y = 0; y < picture.height; ++y)
                    for (int x = 0; x < picture.width; ++x) ASSERT_EQ(read.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
            }
        }
}

// Every filter, and the five in turn, at every pixel size that rows in
// order come in (1 to 8 bytes), with random samples and alpha: the
// program's own rows must give the picture libspng gives for the same
// bytes, in each instruction set that this processor runs and the rows'
// SIMD versions were compiled for. 37 columns: no pixel size divides a row
// into whole words.
TEST(PngColours, EveryFilterAtEveryPixelSizeGivesLibspngsPicture) {
    ForEachSimdTarget(ExpectEveryFilterAtEveryPixelSizeAsLibspng);
}

// Rows of more than the decoder's piece of 64 KiB at every pixel size
// (70,001 pixels of 1 to 8 bytes), the five filters in turn and Paeth
// again on the last row: undone a piece at a time, each piece against the
// same piece of the row above and the pixel left of it, kept (up to 4 bytes
// a pixel) in the surface's last row, which that row's own words overwrite
// as it is read. The picture must be libspng's.
TEST(PngColours, RowsWiderThanAPieceGiveLibspngsPicture) {
    std::mt19937 random(70001);
    for (const TColourType type : {kGrey, kGreyAlpha, kRgb, kRgba})
        for (const int depth : {8, 16}) {
            TPngPicture picture{.width = 70001, .height = 6, .type = type, .depth = depth, .filters = {4, 3, 2, 1, 0, 4}};
            const std::uint16_t most = depth == 16 ? 0xFFFF : 0xFF;
            for (int i = 0; i < picture.width * picture.height * Channels(type); ++i)
                picture.samples.push_back(static_cast<std::uint16_t>(random() & most));
            SCOPED_TRACE(testing::Message() << "colour type " << int(type) << ", " << depth << " bits");
            const TBytes png = PngBytes(picture);
            const TPixelSurface read = Decode(png);
            TMemorySource source(png);
            const TPixelSurface expected = DecodePngByLibspngAlone(source, {});
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) ASSERT_EQ(read.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
        }
}

// A 20 x 20 RGB picture, white with a black square at (0, 2), and what
// follows its pixels: each file is read whole and the square found, or
// refused with its reason, as libspng judges the chunks before the pixels;
// and libspng alone reads or refuses each file as the program does, but
// where the damage lies past the last row, which libspng never inflates.
TEST(PngColours, WhatFollowsThePixelsIsCheckedToTheEnd) {
    constexpr int kSide = 20;
    constexpr std::size_t kHeadBytes = 8 + 25;  // the signature and IHDR
    const auto whiteWithSquare = [](int height) {
        TPngPicture p{.width = kSide, .height = height, .type = kRgb, .filters = {0, 1, 2, 3, 4}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int c = 0; c < 3; ++c) p.samples.push_back(x < 10 && y >= 2 && y < 12 ? 0 : 255);
        return p;
    };
    const TPngPicture picture = whiteWithSquare(kSide);
    const TBytes zlib = ZlibRows(picture);
    const auto chunk = [](const char* type, const TBytes& data) {
        TBytes bytes;
        AppendPngChunk(bytes, type, data);
        return bytes;
    };
    const auto join = [](TBytes a, const TBytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto png = [&](const TBytes& stream, const TBytes& after = {}) { return PngBytes(picture, stream, after); };

    TPngPicture oneByteChunks = picture;
    oneByteChunks.idatBytes = 1;
    TPngPicture twoChunks = picture;
    twoChunks.idatBytes = zlib.size() / 2 + 1;
    TBytes emptyBetween = PngBytes(twoChunks, zlib);
    const TBytes empty = chunk("IDAT", {});
    emptyBetween.insert(emptyBetween.begin() + static_cast<std::ptrdiff_t>(kHeadBytes + 12 + twoChunks.idatBytes), empty.begin(), empty.end());
    TBytes crcInSecond = PngBytes(twoChunks, zlib);
    crcInSecond[kHeadBytes + 12 + twoChunks.idatBytes + 8 + (zlib.size() - twoChunks.idatBytes)] ^= 1;

    TBytes badChecksum = zlib;
    badChecksum[badChecksum.size() - 2] ^= 1;
    TBytes dictionary = zlib;
    dictionary[1] = 0xBB;  // FDICT set, the header's check still right
    TBytes headerCheck = zlib;
    headerCheck[1] ^= 1;  // the header's check bits wrong, nothing else
    TBytes notDeflate = zlib;
    notDeflate[0] = (notDeflate[0] & 0xF0) | 7;
    notDeflate[1] = static_cast<std::uint8_t>((notDeflate[1] & 0xE0) | (31 - (notDeflate[0] << 8 | (notDeflate[1] & 0xE0)) % 31) % 31);
    const TBytes rowMore = ZlibRows(whiteWithSquare(kSide + 1));
    TBytes rowMoreBadChecksum = rowMore;
    rowMoreBadChecksum[rowMoreBadChecksum.size() - 2] ^= 1;
    TBytes rowsMoreBadChecksum = ZlibRows(whiteWithSquare(kSide + 1000));
    rowsMoreBadChecksum[rowsMoreBadChecksum.size() - 2] ^= 1;
    TBytes afterEnd = zlib;
    afterEnd.insert(afterEnd.end(), {1, 2, 3});
    TBytes textBadCrc = chunk("tEXt", {'a', 0, 'b'});
    textBadCrc.back() ^= 1;
    TBytes filterFive;
    for (int y = 0; y < kSide; ++y) {
        filterFive.push_back(y == 7 ? 5 : 0);
        filterFive.insert(filterFive.end(), 3 * kSide, 255);
    }
    uLongf size = compressBound(static_cast<uLong>(filterFive.size()));
    TBytes filterFiveZlib(size);
    ASSERT_EQ(compress(filterFiveZlib.data(), &size, filterFive.data(), static_cast<uLong>(filterFive.size())), Z_OK);
    filterFiveZlib.resize(size);
    const TBytes whole = png(zlib);
    const TBytes noIend(whole.begin(), whole.end() - 12);
    TBytes backgroundThenPalette = png(zlib, chunk("PLTE", {0, 0, 0}));
    const TBytes background = chunk("bKGD", {0, 0, 0, 0, 0, 0});
    backgroundThenPalette.insert(backgroundThenPalette.begin() + kHeadBytes, background.begin(), background.end());
    TBytes window64k = zlib;  // CMF 0x88: a window of 2^16 bytes; FCHECK made right again
    window64k[0] = 0x88;
    window64k[1] = static_cast<std::uint8_t>((31 - (0x88 << 8) % 31) % 31);

    struct TCase {
        const char* name;
        TBytes png;
        const char* reason;             // nullptr: read, the square found
        bool libspngReadsIt = false;    // the damage lies past the last row
    };
    const std::vector<TCase> cases{
        {"the plain file", whole, nullptr},
        {"IDAT chunks of one byte", PngBytes(oneByteChunks, zlib), nullptr},
        {"an empty IDAT between two", emptyBetween, nullptr},
        {"text and an unknown ancillary chunk after the pixels", png(zlib, join(chunk("tEXt", {'a', 0, 'b'}), chunk("prVt", {1, 2}))), nullptr},
        {"a stream with a row more than the picture", png(rowMore), nullptr},
        {"bytes after the stream's end", png(afterEnd), nullptr},
        {"a stream cut just before its checksum", png(TBytes(zlib.begin(), zlib.end() - 4)), nullptr},
        {"bytes after IEND", join(whole, {'j', 'u', 'n', 'k'}), nullptr},
        {"a checksum that does not match", png(badChecksum), "the checksum of its pixel data does not match"},
        {"a row more, and a checksum that does not match", png(rowMoreBadChecksum), "the checksum of its pixel data does not match", true},
        // Past more again than the picture's rows, the rest is not inflated.
        {"a thousand rows more, and a checksum that does not match", png(rowsMoreBadChecksum), nullptr},
        {"a preset dictionary", png(dictionary), "its compressed pixel data is invalid"},
        {"a stream that ends before the last row", png(ZlibRows(whiteWithSquare(kSide - 1))), "the picture's data ends early"},
        {"a filter byte of 5", png(filterFiveZlib), "invalid scanline filter"},
        {"a wrong CRC in the second IDAT", crcInSecond, "CRC mismatch"},
        {"a wrong CRC in a chunk after the pixels", png(zlib, textBadCrc), "CRC mismatch"},
        {"an IDAT after another chunk", png(zlib, join(chunk("tEXt", {'a', 0, 'b'}), chunk("IDAT", {}))), "invalid chunk position"},
        {"an unknown critical chunk after the pixels", png(zlib, chunk("ABCD", {})), "unknown critical chunk"},
        {"an ancillary chunk whose type is not four letters", png(zlib, chunk("t3X ", {1})), nullptr},
        // Ancillary by its first letter alone: the other three are upper case.
        {"the time of the last change after the pixels", png(zlib, chunk("tIME", {0x07, 0xE8, 5, 17, 12, 30, 0})), nullptr},
        {"a palette after the pixels", png(zlib, chunk("PLTE", {0, 0, 0})), nullptr},
        {"a palette of 256 colours after the pixels", png(zlib, chunk("PLTE", TBytes(3 * 256))), nullptr},
        {"a palette of 4 bytes after the pixels", png(zlib, chunk("PLTE", {0, 0, 0, 0})), "invalid chunk length"},
        {"a palette of 257 colours after the pixels", png(zlib, chunk("PLTE", TBytes(3 * 257))), "invalid chunk length"},
        {"a palette after the pixels, a background colour before them", backgroundThenPalette, "invalid chunk position"},
        {"a window over 32 KB", png(window64k), "its compressed pixel data is invalid"},
        // Not its checksum: that is the Adler-32 at the stream's end.
        {"a zlib header whose check bits are wrong", png(headerCheck), "its compressed pixel data is invalid"},
        {"a zlib header whose check bits are wrong, one byte an IDAT", PngBytes(oneByteChunks, headerCheck), "its compressed pixel data is invalid"},
        {"a zlib header naming no deflate", png(notDeflate), "its compressed pixel data is invalid"},
        {"an IEND that holds data", join(noIend, chunk("IEND", {0})), "invalid chunk length"},
        {"a file cut inside IEND's CRC", TBytes(whole.begin(), whole.end() - 2), nullptr},
        {"no IEND", noIend, "the picture's data ends early"},
        {"a file cut inside its IDAT", TBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kHeadBytes + 8 + zlib.size() / 2)),
         "the picture's data ends early"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const TPixelSurface read = Decode(c.png);
            EXPECT_EQ(c.reason, nullptr) << "read, though " << c.reason;
            EXPECT_EQ(read.Pixel(0, 2), kBlack);
            EXPECT_EQ(read.Pixel(9, 11), kBlack);
            EXPECT_EQ(read.Pixel(10, 2), kWhite);
            EXPECT_EQ(read.Pixel(0, 12), kWhite);
        } catch (const std::exception& e) {
            if (c.reason == nullptr) ADD_FAILURE() << "refused: " << e.what();
            else EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        TMemorySource source(c.png);
        bool libspngRead = true;
        try {
            DecodePngByLibspngAlone(source, {});
        } catch (const std::exception&) {
            libspngRead = false;
        }
        EXPECT_EQ(libspngRead, c.reason == nullptr || c.libspngReadsIt) << "libspng alone " << (libspngRead ? "reads it" : "refuses it");
    }
}

// Bits packed into bytes as deflate packs them, each byte's lowest bit
// first.
struct TBitWriter {
    TBytes bytes;
    std::size_t size = 0;

    void Put(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++size) {
            if (size % 8 == 0) bytes.push_back(0);
            bytes.back() |= static_cast<std::uint8_t>((value >> i & 1) << (size % 8));
        }
    }
    void PutCode(std::uint32_t code, int length) {  // a Huffman code's first bit is its highest
        for (int i = length - 1; i >= 0; --i) Put(code >> i & 1, 1);
    }
    void ToByteBoundary() { Put(0, static_cast<int>((8 - size % 8) % 8)); }
};

// data as a block that is not the last: stored, or each byte a literal of
// the fixed codes then the end of the block (which leaves the next block's
// header to start inside a byte).
void PutStoredBlock(TBitWriter& w, const TBytes& data) {
    w.Put(0, 3);
    w.ToByteBoundary();
    w.Put(static_cast<std::uint32_t>(data.size()), 16);
    w.Put(~static_cast<std::uint32_t>(data.size()) & 0xFFFF, 16);
    for (std::uint8_t byte : data) w.Put(byte, 8);
}

void PutFixedBlock(TBitWriter& w, const TBytes& data) {
    w.Put(1 << 1, 3);
    for (std::uint8_t byte : data) {
        if (byte < 144) w.PutCode(0x30 + byte, 8);
        else w.PutCode(0x190 + byte - 144, 9);
    }
    w.PutCode(0, 7);
}

// Whether zlib, inflating the whole stream, finds it only cut short.
bool ZlibFindsItCut(const TBytes& stream) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    TBytes out(1 << 20);
    z.next_in = const_cast<std::uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_NO_FLUSH);
    inflateEnd(&z);
    return result == Z_OK || result == Z_BUF_ERROR;
}

// A stream that holds every row in a block that is not the last, then ends
// inside the next block's header: read as zlib (and so libspng) reads it,
// the picture whole, when zlib finds the stream only cut there; refused
// when a check zlib makes on the header's bits that are there fails. ISA-L
// judges such a header on zeros past the stream's end, or sooner than zlib
// does. Each header after rows in a stored block (it starts on a byte) and
// in a block of fixed codes (inside one), for a picture whose stream is
// shorter than the bytes the inflater keeps back till the end, and one
// longer.
TEST(PngColours, AStreamThatEndsInsideABlockHeaderAfterTheRowsIsReadAsZlibReadsIt) {
    // zlib's own header of a block of text, its first bits.
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string text;
    for (int i = 0; i < 300; ++i) text += "black squares on a white page; ";
    TBytes zlibsBlock(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(text.data());
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = zlibsBlock.data();
    z.avail_out = static_cast<uInt>(zlibsBlock.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    deflateEnd(&z);
    ASSERT_EQ(zlibsBlock[0] >> 1 & 3, 2) << "zlib wrote no dynamic block";
    const auto zlibsHeader = [&](std::size_t bytes) {
        return [&, bytes](TBitWriter& w) {
            for (std::size_t i = 0; i < bytes; ++i) w.Put(zlibsBlock[i] & (i == 0 ? 0xFE : 0xFF), 8);  // not the last block
        };
    };
    // A dynamic block's header: HLIT, HDIST, HCLEN, then code-length code lengths.
    const auto dynamic = [](std::uint32_t hlit, std::uint32_t hdist, std::uint32_t hclen, std::vector<std::uint32_t> lengths, int zeros = 0) {
        return [=](TBitWriter& w) {
            w.Put(2 << 1, 3);
            w.Put(hlit, 5);
            w.Put(hdist, 5);
            w.Put(hclen, 4);
            for (std::uint32_t length : lengths) w.Put(length, 3);
            for (int i = 0; i < zeros; ++i) w.Put(0, 1);
        };
    };
    struct TCase {
        const char* name;
        std::function<void(TBitWriter&)> header;
        bool read;
    };
    const std::vector<TCase> cases{
        // The code-length code of the fuzzer's input: four lengths, all 0.
        {"an empty code-length code", dynamic(0, 0, 0, {0, 0, 0, 0}), true},
        {"an empty code-length code, and 250 code lengths of it", dynamic(0, 0, 0, {0, 0, 0, 0}, 250), true},
        {"an empty code-length code, and 258 code lengths of it", dynamic(0, 0, 0, {0, 0, 0, 0}, 258), false},
        {"zlib's header, its first byte", zlibsHeader(1), true},
        {"zlib's header, its first 3 bytes", zlibsHeader(3), true},
        {"zlib's header, its first 10 bytes", zlibsHeader(10), true},
        {"zlib's header, its first 30 bytes", zlibsHeader(30), true},
        {"block type 3", [](TBitWriter& w) { w.Put(3 << 1, 3); }, false},
        {"HLIT 287", dynamic(30, 0, 0, {}), false},
        {"HLIT 287, HCLEN cut", [](TBitWriter& w) { w.Put(2 << 1 | 30 << 3, 13); }, true},
        {"HDIST 32", dynamic(0, 31, 0, {}), false},
        {"an over-subscribed code-length code", dynamic(0, 0, 0, {1, 1, 1, 1}), false},
        {"a stored block, its lengths cut", [](TBitWriter& w) {
             w.Put(0, 3);
             w.ToByteBoundary();
             w.Put(5, 16);
         },
         true},
        {"a stored block whose lengths disagree", [](TBitWriter& w) {
             w.Put(0, 3);
             w.ToByteBoundary();
             w.Put(5, 16);
             w.Put(5, 16);
         },
         false},
    };
    for (const int height : {2, 20}) {
        TPngPicture picture{.width = 20, .height = height, .type = kRgb, .filters = {0, 1, 2, 3, 4}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 20; ++x)
                for (int c = 0; c < 3; ++c) picture.samples.push_back(x < 10 && y >= 1 && y < 12 ? 0 : 255);
        const TBytes zlib = ZlibRows(picture);
        TBytes rows(static_cast<std::size_t>(height) * (1 + 3 * 20));
        uLongf rowsSize = static_cast<uLongf>(rows.size());
        ASSERT_EQ(uncompress(rows.data(), &rowsSize, zlib.data(), static_cast<uLong>(zlib.size())), Z_OK);
        const TPixelSurface whole = Decode(PngBytes(picture, zlib));
        for (const bool stored : {true, false}) {
            for (const TCase& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (stored ? ", after a stored block" : ", after a block of fixed codes") + ", " +
                             std::to_string(height) + " rows");
                TBitWriter w;
                w.Put(0x78, 8);
                w.Put(0x01, 8);
                if (stored) PutStoredBlock(w, rows);
                else PutFixedBlock(w, rows);
                c.header(w);
                w.ToByteBoundary();
                ASSERT_EQ(ZlibFindsItCut(w.bytes), c.read) << "zlib's verdict";
                const TBytes png = PngBytes(picture, w.bytes);
                try {
                    const TPixelSurface read = Decode(png);
                    EXPECT_TRUE(c.read) << "read, though zlib finds the stream wrong";
                    EXPECT_EQ(Row(read), Row(whole));
                    EXPECT_EQ(read.Pixel(9, height - 1), whole.Pixel(9, height - 1));
                } catch (const std::exception& e) {
                    EXPECT_FALSE(c.read) << "refused: " << e.what();
                    EXPECT_NE(std::string(e.what()).find("its compressed pixel data is invalid"), std::string::npos) << e.what();
                }
                TMemorySource source(png);
                bool libspngRead = true;
                try {
                    DecodePngByLibspngAlone(source, {});
                } catch (const std::exception&) {
                    libspngRead = false;
                }
                EXPECT_EQ(libspngRead, c.read) << "libspng alone " << (libspngRead ? "reads it" : "refuses it");
            }
        }
    }
}

// The most memory this process has held at once since the last call
// (Linux keeps the peak, and lets a process reset its own), or none where
// the system does not let it be reset.
std::optional<std::uint64_t> PeakResidentBytesSince(bool reset) {
    if (reset) {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.close();
        if (!clear) return std::nullopt;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) {
            std::uint64_t kilobytes = 0;
            std::istringstream(line.substr(6)) >> kilobytes;
            return kilobytes * 1024;
        }
    return std::nullopt;
}

// A file of some hundred bytes that claims a picture and ends in or after
// its first row: refused, having touched about what its data filled. A row of 96 MB
// (32 M pixels of RGB): not the 192 MB of the row and the one above it, nor
// the surface, whose pages are written only with rows. A picture of 100
// megapixels (400 MB of words): not its memory ahead of the rows written.
TEST(PngColours, APictureThatAFewBytesClaimCostsWhatTheyFill) {
    struct TCase {
        const char* name;
        int width, height;
        int filled;  // pixels of the first row that the data holds
    };
    for (const TCase& c : {TCase{"a wide row", 32 << 20, 1, 64}, TCase{"a tall picture", 4000, 25'000, 4000}}) {
        SCOPED_TRACE(c.name);
        TBytes firstBytes(1 + 3 * static_cast<std::size_t>(c.filled), 7);
        firstBytes[0] = 2;  // the Up filter, whose row above is all zeros
        uLongf size = compressBound(static_cast<uLong>(firstBytes.size()));
        TBytes zlib(size);
        ASSERT_EQ(compress(zlib.data(), &size, firstBytes.data(), static_cast<uLong>(firstBytes.size())), Z_OK);
        zlib.resize(size);
        const TBytes png = PngBytes({.width = c.width, .height = c.height, .type = kRgb}, zlib);

        const std::optional<std::uint64_t> before = PeakResidentBytesSince(true);
        if (!before) GTEST_SKIP() << "the system does not let the peak of resident memory be reset";
        EXPECT_THROW(Decode(png), TUserError);
        const std::optional<std::uint64_t> peak = PeakResidentBytesSince(false);
        ASSERT_TRUE(peak);
        // A sixth of the smaller claim: room for the sanitizers' shadow of
        // the buffers, an eighth of their size, which they write when
        // allocating, and for a stretch of memory faulted in ahead of rows.
        EXPECT_LT(*peak - *before, 64u << 20) << "bytes touched beyond what was resident before";
    }
}

}  // namespace
