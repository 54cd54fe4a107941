/*
 * Checks the 24-bit bitmap encoder and decoder against each other and against bytes written out by
 * hand. Pictures go through EncodeBitmap into a byte vector, PutU16 and PutU32 patch header fields
 * at fixed offsets, and DecodeBitmap must then give back the same pixels or throw a TUserError
 * whose text says what is wrong. When bytes are put in before the pixels, the pixel offset has to
 * be patched to match, or the rows would be looked for in the wrong place.
 */
#include <cstring>
#include <climits>
#include <functional>
#include <utility>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"
#include "formats/bitmap/bitmap_codec.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Stores v lowest byte first over four bytes that must already exist, since nothing here grows the
// vector. A negative height comes in as its two's complement: -4 becomes FC FF FF FF.
void PutU32(TBytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void PutU16(TBytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Advances the caller's generator by one draw a pixel, so a picture depends on the seed and on
// what was drawn before it.
TPixelSurface RandomPicture(int width, int height, std::mt19937& rnd) {
    TPixelSurface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) s.FillRect(x, y, x + 1, y + 1, rnd() & 0xFFFFFF);
    return s;
}

// Sizes are compared first, so that the loops stay inside both pictures. A failed ASSERT leaves
// this helper but not the test that called it.
void ExpectSamePixels(const TPixelSurface& a, const TPixelSurface& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
}

TEST(BitmapCodec, RoundTripsEveryRowPadding) {
    std::mt19937 rnd(301);
    for (int width = 1; width <= 8; ++width) {
        SCOPED_TRACE(width);
        const TPixelSurface original = RandomPicture(width, 3, rnd);
        const TBytes file = EncodeBitmap(original);
        // A row is 3 * width bytes rounded up to a multiple of 4: width 1 takes 4, width 3 takes
        // 12 for its 9, width 4 takes 12 with no padding. Widths 1 to 8 thus meet each padding
        // from 0 to 3 twice.
        EXPECT_EQ(file.size(), 54 + 3 * ((3 * width + 3) / 4 * 4));
        ExpectSamePixels(DecodeBitmap(file), original);
    }
}

TEST(BitmapCodec, WritesTheExactHeaderAndBottomUpRows) {
    TPixelSurface s(2, 2);
    // The lowest byte of a colour is red, so this is red 1, green 2, blue 3 and lands in the file
    // as 3, 2, 1. The two pixels left unfilled are expected as 0xFF bytes, the white of a new
    // surface.
    s.FillRect(0, 0, 1, 1, 0x00030201);  // top-left
    s.FillRect(1, 1, 2, 2, kBlack);      // bottom-right
    const TBytes expected = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                   // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,     // info header ...
        16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // image size, zeros
        0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0,                                  // bottom row first
        3, 2, 1, 0xFF, 0xFF, 0xFF, 0, 0,                                  // then the top row
    };
    EXPECT_EQ(EncodeBitmap(s), expected);
}

TEST(BitmapCodec, ReadsTopDownRowsAndLaterInfoHeaders) {
    std::mt19937 rnd(7);
    const TPixelSurface original = RandomPicture(5, 4, rnd);
    const TBytes bottomUp = EncodeBitmap(original);
    const std::size_t rowBytes = 16;

    TBytes topDown = bottomUp;
    // A negative height at offset 22 says that the first stored row is the top one, so the rows
    // have to be turned round as well: stored row 0 comes from row 3.
    PutU32(topDown, 22, static_cast<std::uint32_t>(-4));
    for (std::size_t r = 0; r < 4; ++r)
        std::memcpy(topDown.data() + 54 + r * rowBytes, bottomUp.data() + 54 + (3 - r) * rowBytes, rowBytes);
    ExpectSamePixels(DecodeBitmap(topDown), original);

    // A version-5 info header (124 bytes) with the pixels after it.
    TBytes v5(bottomUp.begin(), bottomUp.begin() + 54);
    v5.resize(14 + 124, 0);
    v5.insert(v5.end(), bottomUp.begin() + 54, bottomUp.end());
    // The size at offset 2 still states the old 118 bytes while the vector now holds 202. The
    // stated image size of 64 does match, and the picture has to be accepted.
    PutU32(v5, 10, 14 + 124);
    PutU32(v5, 14, 124);
    ExpectSamePixels(DecodeBitmap(v5), original);

    // A gap of black bytes between the headers and the pixels it states.
    TBytes gap(bottomUp.begin(), bottomUp.begin() + 54);
    gap.resize(54 + 10, 0);
    gap.insert(gap.end(), bottomUp.begin() + 54, bottomUp.end());
    // Moves the stated start of the pixels to 64. A decoder that took them from 54 would show ten
    // zero bytes as colours.
    PutU32(gap, 10, 54 + 10);
    ExpectSamePixels(DecodeBitmap(gap), original);
}

TEST(BitmapCodec, RefusesPicturesOfMoreThanTheLargestNumberOfPixels) {
    const TBytes file = EncodeBitmap(TPixelSurface(5, 4));
    // The limit counts pixels and is inclusive: 5 x 4 = 20 passes at 20 and is refused at 19.
    EXPECT_EQ(DecodeBitmap(file, 20).Width(), 5);
    try {
        DecodeBitmap(file, 19);
        ADD_FAILURE() << "accepted";
    } catch (const TUserError& e) {
        EXPECT_NE(std::string(e.what()).find("5 x 4 is more than the largest picture, 19 pixels"), std::string::npos)
            << e.what();
    }
}

TEST(BitmapCodec, RefusesToWritePicturesABitmapCannotHold) {
    for (auto [width, height] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{0, 0}})
        EXPECT_THROW(EncodeBitmap(TPixelSurface(width, height)), std::length_error) << width << " x " << height;
    // Too large to allocate in a test: the size that the encoder checks.
    EXPECT_EQ(BitmapFileSize(1041, 610), 1'905'694u);
    // A row of 37,837 pixels is 113,511 bytes, stored as 113,512. The file comes to 4,294,953,598
    // bytes, 13,697 below the largest 32-bit number.
    EXPECT_EQ(BitmapFileSize(37'837, 37'837), 54u + 113'512u * 37'837u);  // just below 4 GiB
    // One pixel more each way makes 4,295,218,462 bytes, so the function has to count in more than
    // 32 bits for this to hold.
    EXPECT_GT(BitmapFileSize(37'838, 37'838), UINT32_MAX);
    EXPECT_GT(BitmapFileSize(TPixelSurface::kMaxSide, TPixelSurface::kMaxSide), UINT32_MAX);
}

TEST(BitmapCodec, RefusesMalformedFilesSayingWhy) {
    // 118 bytes: 54 of headers and four rows of 16. Restated as 4 x 4 or 5 x 3 it needs just 48
    // bytes of pixels, so a check for missing data passes and the stated 64 or 118 has to give the
    // mismatch away.
    const TBytes good = EncodeBitmap(TPixelSurface(5, 4));
    const struct {
        const char* name;
        std::function<void(TBytes&)> spoil;
        // A part of the expected text; the wording round it is left free.
        const char* message;
    } cases[] = {
        {"empty", [](TBytes& b) { b.clear(); }, "signature"},
        {"wrong signature", [](TBytes& b) { b[1] = 'A'; }, "signature"},
        {"only the signature", [](TBytes& b) { b.resize(2); }, "truncated file header"},
        {"cut in the info header", [](TBytes& b) { b.resize(30); }, "truncated info header"},
        {"core header", [](TBytes& b) { PutU32(b, 14, 12); }, "info header size 12"},
        {"two planes", [](TBytes& b) { PutU16(b, 26, 2); }, "plane"},
        {"8 bits", [](TBytes& b) { PutU16(b, 28, 8); }, "bit depth 8"},
        {"32 bits", [](TBytes& b) { PutU16(b, 28, 32); }, "bit depth 32"},
        {"run-length", [](TBytes& b) { PutU32(b, 30, 1); }, "compression 1"},
        {"bit fields", [](TBytes& b) { PutU32(b, 30, 3); }, "compression 3"},
        {"zero width", [](TBytes& b) { PutU32(b, 18, 0); }, "invalid size"},
        {"negative width", [](TBytes& b) { PutU32(b, 18, static_cast<std::uint32_t>(-5)); }, "invalid size"},
        {"zero height", [](TBytes& b) { PutU32(b, 22, 0); }, "invalid size"},
        {"most negative height", [](TBytes& b) { PutU32(b, 22, 0x80000000u); }, "invalid size"},
        {"offset inside the headers", [](TBytes& b) { PutU32(b, 10, 20); }, "offset"},
        {"last row cut short", [](TBytes& b) { b.pop_back(); }, "truncated pixel data"},
        {"offset past the end", [](TBytes& b) { PutU32(b, 10, 0xFFFFFF00u); }, "truncated pixel data"},
        {"absurd size", [](TBytes& b) { PutU32(b, 18, 0x7FFFFFFF); PutU32(b, 22, 0x7FFFFFFF); },
         "exceeds the largest side"},
        {"absurd top-down size", [](TBytes& b) { PutU32(b, 18, 0x7FFFFFFF); PutU32(b, 22, 0x80000001u); },
         "exceeds the largest side"},
        {"width just above the largest", [](TBytes& b) { PutU32(b, 18, TPixelSurface::kMaxSide + 1u); },
         "exceeds the largest side"},
        {"large size the file cannot back", [](TBytes& b) { PutU32(b, 18, 30000); PutU32(b, 22, 30000); },
         "truncated pixel data"},
        // 5 x 4 pixels stated as 4 x 4 or 5 x 3 (no shorter than the file):
        // every row would be read sheared, or the picture a row off.
        {"width one less than its image size", [](TBytes& b) { PutU32(b, 18, 4); }, "image size 64 disagrees with its 4 x 4"},
        {"height one less than its image size", [](TBytes& b) { PutU32(b, 22, 3); }, "image size 64 disagrees with its 5 x 3"},
        {"width one less than its file size", [](TBytes& b) { PutU32(b, 18, 4); PutU32(b, 34, 0); }, "file size 118 disagrees"},
        {"height one less than its file size", [](TBytes& b) { PutU32(b, 22, 3); PutU32(b, 34, 0); }, "file size 118 disagrees"},
        {"top-down, height one less", [](TBytes& b) { PutU32(b, 22, static_cast<std::uint32_t>(-3)); }, "image size 64 disagrees"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes file = good;
        c.spoil(file);
        try {
            DecodeBitmap(file);
            ADD_FAILURE() << "accepted";
        } catch (const TUserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
