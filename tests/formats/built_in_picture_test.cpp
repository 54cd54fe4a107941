/*
 * Checks the picture built into the program against the committed bitmap, from the raw bytes up to
 * what the picture shows. The fixture reads the file once for the suite, and the tests compare it
 * with fixed header values, with the re-encoded built-in picture and with a fresh run of the
 * generator program. Two helpers, BlackBlocks and LongestRun, measure the black specks on the
 * decoded surface.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/pixel_surface.h"
#include "formats/bitmap/bitmap_codec.h"
#include "formats/built_in_picture.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so the comparisons have to
// catch it.
TBytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32(const TBytes& b, std::size_t at) {
    // The top byte is widened before its shift: as an int, a value of 128 or more shifted by 24
    // would reach the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const TBytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// LongestRun also asks about points just outside the picture, and relies on Pixel not answering
// kBlack there.
bool Black(const TPixelSurface& p, int x, int y) { return p.Pixel(x, y) == kBlack; }

// Counts every position of a solid black square, overlaps included: a black area of 3 x 2 holds
// two squares of size 2.
int BlackBlocks(const TPixelSurface& p, int size) {
    int blocks = 0;
    for (int top = 0; top + size <= p.Height(); ++top)
        for (int left = 0; left + size <= p.Width(); ++left) {
            bool all = true;
            for (int j = 0; j < size && all; ++j)
                for (int i = 0; i < size && all; ++i) all = Black(p, left + i, top + j);
            blocks += all;
        }
    return blocks;
}

// The step (dx, dy) sets the direction: (1, 0) measures along rows, (0, 1) down columns.
int LongestRun(const TPixelSurface& p, int dx, int dy) {
    int longest = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            if (!Black(p, x, y) || Black(p, x - dx, y - dy)) continue;  // only from a run's start
            int n = 0;
            while (Black(p, x + n * dx, y + n * dy)) ++n;
            longest = std::max(longest, n);
        }
    return longest;
}

class BuiltInPictureTest : public testing::Test {
protected:
    // Loaded once for all tests, since the file is nearly 2 MB; File() may be used until the suite
    // is torn down.
    static void SetUpTestSuite() { file_ = new TBytes(ReadFile(COMMITTED_PICTURE)); }
    static void TearDownTestSuite() { delete file_; }
    static const TBytes& File() { return *file_; }

private:
    static inline TBytes* file_ = nullptr;
};

TEST_F(BuiltInPictureTest, FileHeadersHoldTheirExactFields) {
    const TBytes& f = File();
    // Stops the test here if the size is wrong, because the reads below are not range-checked. 54
    // + 610 rows of 3124 bytes, each 1041 * 3 + 1 of padding.
    ASSERT_EQ(f.size(), 1'905'694u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    const struct {
        const char* field;
        std::uint32_t value, expected;
    } fields[] = {
        {"file size", U32(f, 2), 1'905'694}, {"reserved", U32(f, 6), 0},       {"pixel offset", U32(f, 10), 54},
        {"header size", U32(f, 14), 40},     {"width", U32(f, 18), 1041},      {"height", U32(f, 22), 610},
        {"planes", U16(f, 26), 1},           {"bits", U16(f, 28), 24},         {"compression", U32(f, 30), 0},
        {"image size", U32(f, 34), 1'905'640}, {"x resolution", U32(f, 38), 0}, {"y resolution", U32(f, 42), 0},
        {"colours used", U32(f, 46), 0},     {"colours important", U32(f, 50), 0},
    };
    for (const auto& c : fields) EXPECT_EQ(c.value, c.expected) << c.field;
    for (std::size_t row = 0; row < 610; ++row) ASSERT_EQ(f[54 + row * 3124 + 3123], 0) << "padding of row " << row;
}

TEST_F(BuiltInPictureTest, TheProgramCarriesTheCommittedFile) {
    const TPixelSurface carried = BuiltInPicture();
    EXPECT_EQ(EncodeBitmap(carried), File());
    // The top-left pixel is the first pixel of the last row in the file.
    const std::size_t lastRow = 54 + 609 * 3124;
    // Taken from the file's bytes without the codec, so rows turned over both in decoding and
    // encoding would not cancel out.
    const ColourValue topLeft = File()[lastRow + 2] | File()[lastRow + 1] << 8 | File()[lastRow] << 16;
    EXPECT_EQ(carried.Pixel(0, 0), topLeft);
}

TEST_F(BuiltInPictureTest, HoldsTheSpeckleFigures) {
    const TPixelSurface p = BuiltInPicture();
    ASSERT_EQ(p.Width(), 1041);
    ASSERT_EQ(p.Height(), 610);
    // The limits start outside the picture on the opposite sides, so the first black pixel sets
    // all four.
    int black = 0, other = 0, minX = p.Width(), maxX = -1, minY = p.Height(), maxY = -1;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const ColourValue c = p.Pixel(x, y);
            other += c != kBlack && c != kWhite;
            if (c != kBlack) continue;
            ++black;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(black, 12'670);
    EXPECT_EQ(minX, 16);
    EXPECT_EQ(maxX, 1039);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 597);
    EXPECT_EQ(BlackBlocks(p, 3), 0);
    EXPECT_EQ(BlackBlocks(p, 2), 61);
    EXPECT_EQ(LongestRun(p, 1, 0), 7);
    EXPECT_EQ(LongestRun(p, 0, 1), 6);
}

TEST_F(BuiltInPictureTest, GeneratorReproducesItByteForByte) {
    const auto out = std::filesystem::path(testing::TempDir()) / "regenerated_picture.bmp";
    const std::string command = std::string("\"") + MAKE_PICTURE_PROGRAM + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Compared as one truth value, so a mismatch is reported without listing bytes, and the file
    // is still removed afterwards.
    EXPECT_TRUE(ReadFile(out.string()) == File());
    std::filesystem::remove(out);
}

}  // namespace
