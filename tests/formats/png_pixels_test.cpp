// The colours the PNG decoder makes, worked by hand: 16-bit samples rounded
// (not cut) to 8 bits, a tRNS chunk's transparent colour laid over white,
// and a picture large and random enough that its reads cross the reader's
// buffer many times, read back pixel for pixel.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/picture/pixel_surface.h"
#include "formats/picture_formats.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

void AppendBig32(TBytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: length, type, data and the CRC of type and data.
void AppendChunk(TBytes& png, const char* type, const TBytes& data) {
    AppendBig32(png, static_cast<std::uint32_t>(data.size()));
    TBytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    AppendBig32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

enum TColourType : std::uint8_t { kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6 };

int Channels(TColourType type) { return type == kRgb ? 3 : type == kGreyAlpha ? 2 : type == kRgba ? 4 : 1; }

// What a PNG holds, before it is written: samples row by row, channel by
// channel, each at most 2^depth - 1.
struct TPngPicture {
    int width = 0, height = 0;
    TColourType type = kGrey;
    int depth = 8;
    std::vector<std::uint16_t> samples;
    TBytes palette;  // PLTE's bytes, R G B a colour
    TBytes trns;     // tRNS's bytes; none when empty
    bool interlaced = false;
    std::size_t idatBytes = 0;  // the largest IDAT chunk; 0: one chunk
};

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

TBytes PngBytes(const TPngPicture& p) {
    TBytes raw;
    // Adam7's passes: where each starts and how far it steps, across and down.
    const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int pass = p.interlaced ? 0 : 6; pass < 7; ++pass) {
        const int left = p.interlaced ? x0[pass] : 0, step = p.interlaced ? dx[pass] : 1;
        const int top = p.interlaced ? y0[pass] : 0, down = p.interlaced ? dy[pass] : 1;
        if (left >= p.width) continue;
        for (int y = top; y < p.height; y += down) {
            const TBytes row = PackedRow(p, y, left, step);
            raw.insert(raw.end(), row.begin(), row.end());
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    TBytes zlib(size);
    EXPECT_EQ(compress(zlib.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    zlib.resize(size);

    TBytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes ihdr;
    AppendBig32(ihdr, static_cast<std::uint32_t>(p.width));
    AppendBig32(ihdr, static_cast<std::uint32_t>(p.height));
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(p.depth), p.type, 0, 0, static_cast<std::uint8_t>(p.interlaced ? 1 : 0)});
    AppendChunk(png, "IHDR", ihdr);
    if (!p.palette.empty()) AppendChunk(png, "PLTE", p.palette);
    if (!p.trns.empty()) AppendChunk(png, "tRNS", p.trns);
    const std::size_t piece = p.idatBytes ? p.idatBytes : zlib.size();
    for (std::size_t at = 0; at < zlib.size(); at += piece)
        AppendChunk(png, "IDAT", TBytes(zlib.begin() + static_cast<std::ptrdiff_t>(at),
                                        zlib.begin() + static_cast<std::ptrdiff_t>(std::min(at + piece, zlib.size()))));
    AppendChunk(png, "IEND", {});
    return png;
}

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

}  // namespace
