// Bitmaps of every depth the decoder reads, written byte by byte here: each
// either makes exactly the pixels it holds, bottom-up and top-down alike, or
// is refused with the reason a user reads.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"
#include "formats/bitmap/bitmap_codec.h"
#include "formats/bitmap/bitmap_masks.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
using TRows = std::vector<TBytes>;

// A bitmap as a test states it. Rows are top to bottom, each without its
// padding; the file gets them in the order its height's sign says.
struct THandMadeBitmap {
    // In pixels, and stated apart from the rows: where a row brings fewer bytes than the width
    // needs, Build fills the rest with padding.
    int width = 0;
    int bits = 24;
    // Their number is the height.
    TRows rows;
    std::vector<ColourValue> palette = {};  // written B, G, R, 0
    // 0 for plain pixels, 3 for bit fields, 6 for bit fields with alpha. Build writes it as given,
    // without checking it against the depth or the masks, so that a test can state a wrong one.
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks = {};  // inside a header of 52 bytes or more, else after it
    // Bytes in the info header: 40 for the basic one, 108 for version 4, 124 for version 5.
    std::uint32_t infoSize = 40;
};

void PutU32(TBytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
// Grows the vector first, because PutU32 writes over bytes that are already there.
void AppendU32(TBytes& b, std::uint32_t v) {
    b.resize(b.size() + 4);
    PutU32(b, b.size() - 4, v);
}

// Padding is 0xEE, never 0: a decoder that reads it as pixels shows.
constexpr std::uint8_t kPadding = 0xEE;

// Lays the file out front to back: headers, masks that do not go inside the header, palette, rows.
// The two fields that depend on how long that gets, the pixel offset and the file size, are filled
// in once the vector has reached that length. An info header of at least 40 bytes is assumed,
// since the fields up to offset 50 are written without a check.
TBytes Build(const THandMadeBitmap& bitmap, bool topDown = false) {
    // Bits rounded up to whole groups of 32, then counted in bytes: 3 pixels of 1 bit give 34 / 32
    // * 4 = 4, and 3 pixels of 16 bits give 79 / 32 * 4 = 8. A row in the description must not be
    // longer than this, because it is copied into a buffer of this size.
    const auto rowBytes = static_cast<std::size_t>((bitmap.width * bitmap.bits + 31) / 32 * 4);
    // Signed, so that it can be negated for a top-down file.
    const auto height = static_cast<std::int32_t>(bitmap.rows.size());
    TBytes b(14 + bitmap.infoSize, 0);
    b[0] = 'B', b[1] = 'M';
    PutU32(b, 14, bitmap.infoSize);
    PutU32(b, 18, static_cast<std::uint32_t>(bitmap.width));
    PutU32(b, 22, static_cast<std::uint32_t>(topDown ? -height : height));
    // The number of colour planes. Its high byte, like that of the depth after it, stays 0 from
    // the vector's fill.
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(bitmap.bits);
    PutU32(b, 30, bitmap.compression);
    PutU32(b, 34, static_cast<std::uint32_t>(rowBytes * bitmap.rows.size()));
    // A full palette is stated as 0 colours, the others by their count.
    const bool fullPalette = bitmap.bits <= 8 && bitmap.palette.size() == (1u << bitmap.bits);
    PutU32(b, 46, fullPalette ? 0 : static_cast<std::uint32_t>(bitmap.palette.size()));
    for (std::size_t i = 0; i < bitmap.masks.size(); ++i) {
        // In the headers of 108 and 124 bytes the four masks go to offsets 54, 58, 62 and 66.
        // After a header of 40 bytes they are appended, which puts them ahead of the palette and
        // moves the pixels: three masks make the pixel offset 66.
        if (bitmap.infoSize >= 52 + 4 * i) PutU32(b, 54 + 4 * i, bitmap.masks[i]);
        else AppendU32(b, bitmap.masks[i]);
    }
    // A colour keeps blue in its third byte and red in its lowest, so shifting by 16, 8 and 0
    // gives the order of the file.
    for (ColourValue c : bitmap.palette) {
        b.push_back(static_cast<std::uint8_t>(c >> 16));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(0);
    }
    // Has to stand after the masks and the palette and before the first row: at this moment the
    // length of the vector is where the pixels start.
    PutU32(b, 10, static_cast<std::uint32_t>(b.size()));
    for (std::size_t r = 0; r < bitmap.rows.size(); ++r) {
        // Bottom-up, the last row of the description is stored first: of two rows, r = 0 takes row
        // 1.
        const TBytes& row = bitmap.rows[topDown ? r : bitmap.rows.size() - 1 - r];
        // Starts as padding all through, and the row is copied over its front, so whatever the row
        // does not cover stays 0xEE.
        TBytes stored(rowBytes, kPadding);
        std::copy(row.begin(), row.end(), stored.begin());
        b.insert(b.end(), stored.begin(), stored.end());
    }
    PutU32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

// Copies the picture out as rows from top to bottom. Comparing these nested vectors also compares
// the height and every row's length, so a picture of the wrong size fails without a check of its
// own.
std::vector<std::vector<ColourValue>> Pixels(const TPixelSurface& s) {
    std::vector<std::vector<ColourValue>> rows(static_cast<std::size_t>(s.Height()));
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) rows[static_cast<std::size_t>(y)].push_back(s.Pixel(x, y));
    return rows;
}

// Decodes the bitmap bottom-up and top-down, and expects these pixels of both.
void ExpectPixels(const THandMadeBitmap& bitmap, const std::vector<std::vector<ColourValue>>& expected) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        // Caught inside the loop, so that a refusal of the bottom-up file is reported under its
        // trace and the top-down one is still tried.
        try {
            EXPECT_EQ(Pixels(DecodeBitmap(Build(bitmap, topDown))), expected);
        } catch (const TUserError& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
}

// Red is the lowest byte of a colour, the reverse of the order in which the file stores its bytes.
constexpr ColourValue kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kGrey = 0x808080;

// Each depth with its own layout, the bytes written out. Widths leave
// padding in every row; sub-byte rows end in set bits that are no pixel.
TEST(BitmapDepths, ReadsEachDepthsBytesAsTheirPixels) {
    // Pixels are written as the file has them, lowest byte first. At 4 bits the bytes 0x20, 0x1F
    // hold indices 2, 0, 1 and an F that is padding. At 5-6-5 the bytes 0x20, 0x00 make 0x0020,
    // green 1 of 63, which is 4 of 255 and so 0x000400. At 1-5-5-5 the pixel 0x7C00 is full red
    // with alpha 0, and over white that leaves white.
    const struct {
        const char* name;
        THandMadeBitmap bitmap;
        std::vector<std::vector<ColourValue>> pixels;
    } cases[] = {
        {"1 bit, palette of two stated as 0",
         {.width = 3, .bits = 1, .rows = {{0b101'11111}, {0b010'11111}}, .palette = {kRed, kBlue}},
         {{kBlue, kRed, kBlue}, {kRed, kBlue, kRed}}},
        {"1 bit, 10 wide over two bytes",
         {.width = 10, .bits = 1, .rows = {{0b10000000, 0b01'111111}}, .palette = {kWhite, kBlack}},
         {{kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kBlack}}},
        {"4 bits, odd width, short palette",
         {.width = 3, .bits = 4, .rows = {{0x20, 0x1F}, {0x01, 0x2F}}, .palette = {kBlack, kGrey, kGreen}},
         {{kGreen, kBlack, kGrey}, {kBlack, kGrey, kGreen}}},
        {"8 bits, width 5",
         {.width = 5, .bits = 8, .rows = {{0, 1, 2, 1, 0}}, .palette = {kWhite, kBlack, 0x030201}},
         {{kWhite, kBlack, 0x030201, kBlack, kWhite}}},
        // Five bits a channel, the top bit unused: 16 of 31 is 132 of 255.
        {"16 bits, 5-5-5",
         {.width = 3, .bits = 16, .rows = {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, {0x00, 0x80, 0x10, 0x42, 0xFF, 0xFF}}},
         {{kRed, kGreen, kBlue}, {kBlack, 0x848484, kWhite}}},
        {"16 bits, 5-6-5 bit fields after the header",
         {.width = 3, .bits = 16, .rows = {{0x00, 0xF8, 0xE0, 0x07, 0x20, 0x00}}, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}},
         {{kRed, kGreen, 0x000400}}},
        {"16 bits, 1-5-5-5 with alpha in a version 4 header",
         {.width = 2, .bits = 16, .rows = {{0x00, 0xFC, 0x00, 0x7C}}, .compression = 3,
          .masks = {0x7C00, 0x03E0, 0x001F, 0x8000}, .infoSize = 108},
         {{kRed, kWhite}}},
        {"32 bits, unused fourth byte",
         {.width = 2, .bits = 32, .rows = {{1, 2, 3, 0x80, 0xFF, 0, 0, 0}}},
         {{0x010203, kBlue}}},
        {"32 bits, 8-8-8 bit fields after the header",
         {.width = 2, .bits = 32, .rows = {{1, 2, 3, 0x80, 0xFF, 0, 0, 0}}, .compression = 3,
          .masks = {0x00FF0000, 0x0000FF00, 0x000000FF}},
         {{0x010203, kBlue}}},
        // Ten bits a channel, red lowest: 512 of 1023 is 128 of 255.
        {"32 bits, 10-10-10 bit fields",
         {.width = 2, .bits = 32, .rows = {{0xFF, 0x03, 0x00, 0xC0, 0x00, 0x02, 0x00, 0x00}}, .compression = 3,
          .masks = {0x000003FF, 0x000FFC00, 0x3FF00000}},
         {{kRed, 0x000080}}},
        // Black at alpha 128 over white: (255 * 127 + 127) / 255 = 127.
        {"32 bits, alpha in a version 5 header",
         {.width = 3, .bits = 32, .rows = {{0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}}, .compression = 3,
          .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, .infoSize = 124},
         {{0x7F7F7F, kWhite, kRed}}},
        {"32 bits, alpha 0 throughout: no alpha at all",
         {.width = 2, .bits = 32, .rows = {{0, 0, 0, 0, 0, 0, 0xFF, 0}}, .compression = 3,
          .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, .infoSize = 124},
         {{kBlack, kRed}}},
        {"32 bits, alpha bit fields after the header",
         {.width = 2, .bits = 32, .rows = {{0, 0, 0, 0x80, 0, 0, 0, 0}}, .compression = 6,
          .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
         {{0x7F7F7F, kWhite}}},
        // Without bit fields the fourth byte is unused, whatever masks a
        // later header carries.
        {"32 bits, no bit fields, version 5 header with an alpha mask",
         {.width = 2, .bits = 32, .rows = {{0, 0, 0, 0x00, 0, 0, 0, 0x80}},
          .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, .infoSize = 124},
         {{kBlack, kBlack}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPixels(c.bitmap, c.pixels);
    }
}

// Rows built from index strings, one character an index, high bits first:
// every width up to past a row's first four bytes, so that the last byte
// holds from one to all of its pixels and the padding from none to three
// bytes.
TEST(BitmapDepths, PacksSubBytePixelsHighBitsFirstAtEveryWidth) {
    const std::vector<ColourValue> palette16 = {kBlack, kWhite, kRed, kGreen, kBlue, 0x010101, 0x020202, 0x030303,
                                                0x040404, 0x050505, 0x060606, 0x070707, 0x080808, 0x090909, 0x0A0A0A, 0x0B0B0B};
    // At 1 bit the strings have 33 indices and at 4 bits 10, both of which fill four bytes and
    // start a fifth. The loop runs to the length of top and reads bottom at the same positions, so
    // the two must be equally long.
    const struct {
        int bits;
        std::string top, bottom;  // the indices of the two rows, as many as the widest case
    } depths[] = {
        {1, "101100100101110011010001111000101", "010011011010001100101110000111010"},
        {4, "B25CE1379A", "0123456789"},
    };
    for (const auto& d : depths) {
        const auto perByte = static_cast<std::size_t>(8 / d.bits);
        // Makes the stored bytes of the first width indices. The byte count is rounded up: 9
        // pixels of 1 bit need (9 + 7) / 8 = 2 bytes.
        auto pack = [&](const std::string& indices, std::size_t width) {
            // The bits after the last pixel are set: they belong to no pixel.
            TBytes bytes((width + perByte - 1) / perByte, 0xFF);
            for (std::size_t x = 0; x < width; ++x) {
                // Counts down from the high end of the byte: at 1 bit pixel 0 is shifted by 7 and
                // pixel 7 by 0, at 4 bits the two pixels by 4 and 0.
                const int shift = 8 - d.bits * static_cast<int>(x % perByte + 1);
                const int index = std::stoi(std::string(1, indices[x]), nullptr, 16);
                // The pixel's bits are cleared before the index goes in, because the byte starts
                // as 0xFF and an OR alone could not write a 0. Index B as the first of two 4-bit
                // pixels: 0xFF becomes 0x0F, then 0xBF.
                bytes[x / perByte] = static_cast<std::uint8_t>((bytes[x / perByte] & ~(((1 << d.bits) - 1) << shift)) | index << shift);
            }
            return bytes;
        };
        // Looks the expected colours up straight from the indices, without going through the
        // packed bytes, so a mistake in pack cannot hide itself here.
        auto colours = [&](const std::string& indices, std::size_t width) {
            std::vector<ColourValue> row;
            for (std::size_t x = 0; x < width; ++x) row.push_back(palette16[std::stoul(std::string(1, indices[x]), nullptr, 16)]);
            return row;
        };
        for (std::size_t width = 1; width <= d.top.size(); ++width) {
            SCOPED_TRACE("bits " + std::to_string(d.bits) + ", width " + std::to_string(width));
            // The palette is cut to 2 or 16 colours, exactly full for the depth, so Build states
            // it as 0 colours.
            const THandMadeBitmap bitmap{.width = static_cast<int>(width),
                                   .bits = d.bits,
                                   .rows = {pack(d.top, width), pack(d.bottom, width)},
                                   .palette = std::vector<ColourValue>(palette16.begin(), palette16.begin() + (1 << d.bits))};
            ExpectPixels(bitmap, {colours(d.top, width), colours(d.bottom, width)});
        }
    }
}

// A channel without bits (no alpha, or a mask of 0 that got past the
// checks) reads 0 from every pixel: it never divides by its width.
TEST(BitmapDepths, AChannelWithoutBitsReadsZero) {
    // Default construction and a mask of 0 are two ways to the same empty channel and have to
    // behave alike.
    for (const TBitmapChannel& channel : {TBitmapChannel(), TBitmapChannel(0)}) {
        EXPECT_TRUE(channel.Empty());
        for (const std::uint32_t pixel : {0u, 0x1Fu, 0xFFFFFFFFu}) EXPECT_EQ(channel.Of(pixel), 0u) << pixel;
    }
}

TEST(BitmapDepths, RefusesDamagedAndUnsupportedOnesSayingWhy) {
    // The pixels use indices 1, 0, 1, so taking the second colour away leaves a pixel without one.
    const THandMadeBitmap mono{.width = 3, .bits = 1, .rows = {{0b10100000}}, .palette = {kWhite, kBlack}};
    // Uses indices 0, 1 and 2, the whole palette: one colour fewer and the last pixel points past
    // it.
    const THandMadeBitmap nibbles{.width = 3, .bits = 4, .rows = {{0x01, 0x20}}, .palette = {kWhite, kBlack, kRed}};
    // The masks follow the 40-byte header and take 12 bytes, from offset 54 to 66.
    const THandMadeBitmap fields{.width = 2, .bits = 16, .rows = {{0, 0, 0, 0}}, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}};
    // With 108 bytes of header the four masks lie inside it, which lets the cases spoil alpha as
    // well.
    const THandMadeBitmap fields32{.width = 1, .bits = 32, .rows = {{0, 0, 0, 0}}, .compression = 3,
                               .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, .infoSize = 108};
    // Takes the bitmap by value, so the shared one stays as it was. The change is made before
    // Build, which then works out offsets, sizes and counts to suit; what is left wrong is the
    // thing that was changed.
    auto with = [](THandMadeBitmap bitmap, auto change) {
        change(bitmap);
        return Build(bitmap);
    };
    // Cases that need offsets at odds with the contents patch the built bytes instead. Three
    // colours or three masks end at 54 + 12 = 66, so a pixel offset of 62 cuts into them by 4
    // bytes. Compression 3 is tried with two headers because its meaning depends on them: bit
    // fields after 40 bytes, OS/2 Huffman with 64. A palette of 257 is not the full 16 of its
    // depth, so its count is written out.
    const struct {
        const char* name;
        TBytes file;
        const char* reason;
    } cases[] = {
        {"1 bit, index past a palette of one", with(mono, [](THandMadeBitmap& s) { s.palette = {kWhite}; }),
         "a pixel uses colour 1 of a palette of 1"},
        {"4 bits, index past a palette of two", with(nibbles, [](THandMadeBitmap& s) { s.palette.pop_back(); }),
         "a pixel uses colour 2 of a palette of 2"},
        {"palette of more than 256", with(nibbles, [](THandMadeBitmap& s) { s.palette.resize(257); }),
         "a palette of 257 colours, more than a bitmap's 256"},
        {"palette running into the pixels", [&] { TBytes b = Build(nibbles); PutU32(b, 10, 54 + 8); return b; }(),
         "bit depth 4 needs a palette of 3 colours before the pixels at offset 62"},
        {"no red", with(fields, [](THandMadeBitmap& s) { s.masks[0] = 0; }), "the red mask is 0"},
        {"no blue", with(fields, [](THandMadeBitmap& s) { s.masks[2] = 0; }), "the blue mask is 0"},
        {"no green, 32 bits", with(fields32, [](THandMadeBitmap& s) { s.masks[1] = 0; }), "the green mask is 0"},
        {"green in two runs", with(fields, [](THandMadeBitmap& s) { s.masks[1] = 0x0F0F; }), "the green mask 0x00000F0F is not one run of bits"},
        {"blue past 16 bits", with(fields, [](THandMadeBitmap& s) { s.masks[2] = 0x1F0000; }),
         "the blue mask 0x001F0000 reaches past the 16 bits of a pixel"},
        {"red and green overlapping", with(fields, [](THandMadeBitmap& s) { s.masks[1] = 0x0FE0; }),
         "the red and green masks share bits (0x0000F800 and 0x00000FE0)"},
        {"alpha over blue", with(fields32, [](THandMadeBitmap& s) { s.masks[3] = 0x000000F0; }),
         "the blue and alpha masks share bits (0x000000FF and 0x000000F0)"},
        {"alpha in two runs", with(fields32, [](THandMadeBitmap& s) { s.masks[3] = 0x81000000; }), "the alpha mask 0x81000000 is not one run"},
        {"bit fields running into the pixels", [&] { TBytes b = Build(fields); PutU32(b, 10, 54 + 8); return b; }(),
         "its bit fields (12 bytes after the info header) run past the pixels at offset 62"},
        {"bit fields on 8 bits", with(nibbles, [](THandMadeBitmap& s) { s.bits = 8; s.rows = {{0, 1, 2}}; s.compression = 3; }),
         "compression 3 (bit fields) is for 16 and 32 bits, not 8"},
        {"RLE8", with(nibbles, [](THandMadeBitmap& s) { s.bits = 8; s.rows = {{0, 1, 2}}; s.compression = 1; }),
         "compression 1: RLE-compressed bitmaps are not supported"},
        {"RLE4", with(nibbles, [](THandMadeBitmap& s) { s.compression = 2; }), "compression 2: RLE-compressed bitmaps are not supported"},
        {"JPEG inside", with(fields, [](THandMadeBitmap& s) { s.bits = 24; s.compression = 4; s.masks = {}; }),
         "compression 4: a JPEG inside a bitmap is not supported"},
        {"PNG inside", with(fields, [](THandMadeBitmap& s) { s.bits = 24; s.compression = 5; s.masks = {}; }),
         "compression 5: a PNG inside a bitmap is not supported"},
        {"OS/2 Huffman", with(mono, [](THandMadeBitmap& s) { s.compression = 3; s.infoSize = 64; }),
         "compression 3 (OS/2 Huffman or run-length coding) is not supported"},
        {"CMYK", with(fields, [](THandMadeBitmap& s) { s.bits = 32; s.compression = 11; s.masks = {}; }), "compression 11 is not supported"},
        {"2 bits", with(mono, [](THandMadeBitmap& s) { s.bits = 2; s.palette.resize(4); }),
         "bit depth 2, only 1, 4, 8, 16, 24 and 32 are supported"},
        {"1 bit, last byte missing", [&] { TBytes b = Build(mono); b.pop_back(); return b; }(), "truncated pixel data"},
        {"16 bits, last byte missing", [&] { TBytes b = Build(fields); b.pop_back(); return b; }(), "truncated pixel data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeBitmap(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const TUserError& e) {
            // Looks for the reason within the message, so text before or after it does not matter.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
