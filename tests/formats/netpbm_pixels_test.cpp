// The colours the PBM, PGM and PPM decoder makes, worked by hand: a sample
// s of largest value L becomes the 8-bit value nearest s * 255 / L, never
// the one below it (which turns a dark grey of 16 bits black); raw bits
// are read to the last pixel of a row; and what the header or data gets
// wrong is refused with its reason.

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"
#include "formats/picture_formats.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Text(const std::string& text) { return {text.begin(), text.end()}; }

// A raw file: header, then each sample in one byte, or two (high byte
// first) when the largest value is above 255.
TBytes Raw(const std::string& header, int largest, const std::vector<int>& samples) {
    TBytes file = Text(header);
    for (const int v : samples) {
        if (largest > 255) file.push_back(static_cast<std::uint8_t>(v >> 8));
        file.push_back(static_cast<std::uint8_t>(v));
    }
    return file;
}

// count samples of 1, but for one of value at place.
std::vector<int> Deep(int count, int place, int value) {
    std::vector<int> samples(static_cast<std::size_t>(count), 1);
    samples[static_cast<std::size_t>(place)] = value;
    return samples;
}

TPixelSurface Decode(const TBytes& file) {
    const TPictureFormat* format = FormatOf(std::span(file.data(), std::min(file.size(), kFormatHeadBytes)));
    EXPECT_TRUE(format && std::string(format->name) == "PBM, PGM or PPM");
    if (!format || !format->decode) throw TUserError("not decoded by the program itself");
    TMemorySource source(file);
    return format->decode(source, {});
}

std::vector<ColourValue> Row(const TPixelSurface& picture) {
    std::vector<ColourValue> row;
    for (int x = 0; x < picture.Width(); ++x) row.push_back(picture.Pixel(x, 0));
    return row;
}

// Colours are 0x00BBGGRR. Each sample is chosen away from halfway, where
// the value below (v * 255 / L cut) is another answer:
//  L = 65535: 100 -> 0.39 -> 0; 200 -> 0.78 -> 1 (cut: 0, black); 448 -> 1.74 -> 2;
//             4848 -> 18.86 -> 19; 65280 -> 254.01 -> 254
//  L = 1000:  1 -> 0.26 -> 0; 3 -> 0.77 -> 1 (cut: 0, black); 600 -> 153; 997 -> 254.24 -> 254;
//             999 -> 254.75 -> 255
//  L = 100:   1 -> 2.55 -> 3; 2 -> 5.1 -> 5; 99 -> 252.45 -> 252
TEST(NetpbmColours, SamplesAreScaledToTheNearestEightBitValue) {
    const std::vector<ColourValue> greys16{0x000000, 0x000000, 0x010101, 0x131313, 0xFEFEFE, 0xFFFFFF};
    const std::vector<ColourValue> colours16{0xFE1301, 0x010000, 0x0200FF};
    const std::vector<ColourValue> greys1000{0x000000, 0x010101, 0x999999, 0xFEFEFE, 0xFFFFFF, 0xFFFFFF};
    const struct {
        const char* name;
        TBytes file;
        std::vector<ColourValue> row;
    } cases[] = {
        {"raw PGM of 16 bits", Raw("P5 6 1 65535\n", 65535, {0, 100, 200, 4848, 65280, 65535}), greys16},
        {"plain PGM of 16 bits", Text("P2 6 1 65535\n0 100 200 4848 65280 65535\n"), greys16},
        {"raw PPM of 16 bits", Raw("P6 3 1 65535\n", 65535, {200, 4848, 65280, 100, 100, 200, 65535, 0, 448}), colours16},
        {"plain PPM of 16 bits", Text("P3 3 1 65535\n200 4848 65280  100 100 200  65535 0 448\n"), colours16},
        {"raw PGM, largest 1000", Raw("P5 6 1 1000\n", 1000, {1, 3, 600, 997, 999, 1000}), greys1000},
        {"plain PGM, largest 1000", Text("P2 6 1 1000\n1 3 600 997 999 1000"), greys1000},
        // A comment ends at the line's end, whichever a system writes.
        {"plain PGM, CR line ends and comments", Text("P2\r# old Mac\r6 1\r#largest\r1000\r1 3 600 # half\r997 999 1000\r"),
         greys1000},
        {"plain PGM, CR LF line ends and comments", Text("P2\r\n# Windows\r\n6 1\r\n1000 # largest\r\n1 3 600\r\n997 999 1000\r\n"),
         greys1000},
        {"raw PGM, largest 100", Raw("P5 5 1 100\n", 100, {0, 1, 2, 99, 100}), {0x000000, 0x030303, 0x050505, 0xFCFCFC, 0xFFFFFF}},
        {"raw PGM, largest 255", Raw("P5 4 1 255\n", 255, {0, 1, 128, 255}), {0x000000, 0x010101, 0x808080, 0xFFFFFF}},
        {"raw PPM, largest 255", Raw("P6 2 1 255\n", 255, {1, 2, 3, 200, 100, 50}), {0x030201, 0x3264C8}},
        {"raw PGM, largest 1", Raw("P5 2 1 1\n", 1, {0, 1}), {0x000000, 0xFFFFFF}},
        {"comments in the header", Raw("P5\n# made by hand\n2 # wide\n1\n65535\n", 65535, {200, 65280}), {0x010101, 0xFEFEFE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            EXPECT_EQ(Row(Decode(c.file)), c.row);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// A raw PBM's rows are packed bits, the leftmost pixel in the highest bit,
// 1 black, each row padded to whole bytes; the padding (set here) is no pixel.
TEST(NetpbmColours, ARawPbmIsReadToTheLastPixelOfEachRow) {
    const ColourValue b = kBlack, w = kWhite;
    // 9 x 2: rows 1 0 1 1 0 0 0 0 | 1 and 0 1 0 0 1 1 1 1 | 0.
    const TPixelSurface picture = Decode(Raw("P4 9 2\n", 255, {0xB0, 0xFF, 0x4F, 0x7F}));
    ASSERT_EQ(picture.Width(), 9);
    ASSERT_EQ(picture.Height(), 2);
    const std::vector<ColourValue> rows[] = {{b, w, b, b, w, w, w, w, b}, {w, b, w, w, b, b, b, b, w}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(picture.Pixel(x, y), rows[y][static_cast<std::size_t>(x)]) << x << "," << y;
}

// Rows wider than the decoder reads at a time, of random pixels: 16-bit
// samples of 257 k (exactly k in 8 bits), 8-bit samples, and bits.
TEST(NetpbmColours, RowsWiderThanOneReadArePixelForPixel) {
    std::mt19937 random(33);
    const struct {
        const char* header;
        int width, channels, largest;
    } cases[] = {{"P6", 33001, 3, 65535}, {"P5", 40003, 1, 255}, {"P4", 800003, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        constexpr int kHeight = 2;
        std::vector<ColourValue> expected;
        std::vector<int> samples;
        TBytes bits;
        for (int i = 0; i < c.width * kHeight; ++i) {
            if (c.largest == 1) {
                const bool black = random() & 1;
                if (i % c.width % 8 == 0) bits.push_back(0);
                if (black) bits.back() = static_cast<std::uint8_t>(bits.back() | 0x80 >> (i % c.width % 8));
                expected.push_back(black ? kBlack : kWhite);
                continue;
            }
            ColourValue colour = 0;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = c.channels == 3 || k == 0 ? random() & 0xFF : colour & 0xFF;
                if (c.channels == 3 || k == 0) samples.push_back(static_cast<int>(v * (c.largest == 65535 ? 257 : 1)));
                colour |= v << (8 * k);
            }
            expected.push_back(colour);
        }
        std::ostringstream header;
        header << c.header << ' ' << c.width << ' ' << kHeight;
        if (c.largest > 1) header << ' ' << c.largest;
        header << '\n';
        TBytes file = Raw(header.str(), c.largest, samples);
        file.insert(file.end(), bits.begin(), bits.end());
        const TPixelSurface picture = Decode(file);
        ASSERT_EQ(picture.Width(), c.width);
        ASSERT_EQ(picture.Height(), kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(picture.Pixel(x, y), expected[static_cast<std::size_t>(y) * c.width + x]) << x << "," << y;
    }
}

TEST(NetpbmColours, WhatTheFileGetsWrongIsRefusedWithItsReason) {
    const struct {
        const char* name;
        TBytes file;
        std::string reason;
    } cases[] = {
        {"a largest value of 0", Text("P5 2 1 0\n"), "the picture's largest value is 0, not 1 ... 65535"},
        {"a largest value of 65536", Text("P2 2 1 65536\n0 0\n"), "the picture's largest value is 65536, not 1 ... 65535"},
        {"a raw sample above the largest", Raw("P5 2 1 1000\n", 1000, {1000, 1001}),
         "the picture's data is damaged (a sample of 1001 where the largest is 1000)"},
        // Deep in a row, where whole vectors of samples are checked at once.
        {"a raw 16-bit sample above the largest far into a row", Raw("P6 100 1 1000\n", 1000, Deep(300, 250, 4660)),
         "the picture's data is damaged (a sample of 4660 where the largest is 1000)"},
        {"a raw 8-bit sample above the largest far into a row", Raw("P5 200 1 200\n", 255, Deep(200, 170, 201)),
         "the picture's data is damaged (a sample of 201 where the largest is 200)"},
        {"a plain sample above the largest", Text("P3 1 1 255\n0 256 0\n"),
         "the picture's data is damaged (a sample of 256 where the largest is 255)"},
        {"a word among plain samples", Text("P2 2 1 255\n0 x\n"),
         "the picture's data is damaged (something other than a number among its samples)"},
        {"no width", Text("P5 x 1 255\n"), "the picture's header is damaged (no width)"},
        {"no white space before the pixels", Raw("P5 2 1 255#", 255, {0, 0}), "the picture's header is damaged (no white space before its pixels)"},
        {"a magic number that runs on", Text("P52 1 255\n"), "not a PBM, PGM or PPM file"},
        {"no pixels", Text("P5 0 1 255\n"), "the picture has no pixels (0 x 1)"},
        // 16-bit samples take two bytes: four bytes are two pixels, not four.
        {"a raw PGM of 16 bits short of its data", Raw("P5 4 1 65535\n", 255, {0, 0, 0, 0}), "the picture's data ends early"},
        {"a raw PBM short of its last row", Raw("P4 9 2\n", 255, {0xB0, 0xFF, 0x4F}), "the picture's data ends early"},
        {"a plain PPM short of its last sample", Text("P3 2 1 255\n0 0 0 0 0\n"), "the picture's data ends early"},
        {"a header cut short", Text("P6 2 1\n"), "the picture's data ends early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Decode(c.file);
            ADD_FAILURE() << "decoded";
        } catch (const TUserError& e) {
            EXPECT_EQ(e.what(), c.reason);
        }
    }
}

}  // namespace
