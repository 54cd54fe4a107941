// The SIMD versions of the PNG row steps, on every instruction set this
// processor runs that Highway compiled, against the portable code on the
// same random bytes: samples to words at every colour type and depth, and
// every filter at every pixel size, the quick encoder's filter of words, at every width of 1 to 64 pixels (every
// tail of a vector of up to 64 bytes), at odd addresses, rows that end
// where an unreadable page begins, and rows undone from a pixel on.


#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "formats/png/png_filters.h"
#include "formats/png/png_row_colours.h"
#include "formats/png/png_sub_filter.h"
#include "tests/support/simd_targets.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// How a row's alpha samples are: most rows are wholly opaque, and the
// SIMD versions lay alpha over white only in blocks that are not.
enum class TAlpha { kRandom, kOpaque, kOneLaneNot, kNearlyOpaque };

// Random samples of a row; alpha, where there is one, as alpha says. At 16
// bits "nearly opaque" is 65406 to 65535, which rounds to 254 (65406
// alone) or 255.
TBytes RandomSamples(std::mt19937& random, int width, int channels, int depth, TAlpha alpha) {
    const int sampleBytes = depth / 8, pixelBytes = channels * sampleBytes;
    TBytes row(static_cast<std::size_t>(width * pixelBytes));
    for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(random());
    if (channels % 2 == 1 || alpha == TAlpha::kRandom) return row;
    const int odd = static_cast<int>(random() % static_cast<unsigned>(width));
    for (int x = 0; x < width; ++x) {
        std::uint8_t* a = &row[static_cast<std::size_t>(x * pixelBytes + (channels - 1) * sampleBytes)];
        std::fill(a, a + sampleBytes, 0xFF);
        if (alpha == TAlpha::kOneLaneNot && x == odd) a[0] = static_cast<std::uint8_t>(random() % 255);
        if (alpha == TAlpha::kNearlyOpaque && depth == 16) a[1] = static_cast<std::uint8_t>(0x7E + random() % 0x82), a[0] = 0xFF;
    }
    return row;
}

TEST(PngRowsSimd, SamplesToWordsMatchThePortableCode) {
    std::mt19937 random(64);
    constexpr std::uint32_t kCanary = 0x5A5A5A5Au;
    ForEachSimdTarget([&] {
        for (const int channels : {1, 2, 3, 4})
            for (const int depth : {8, 16})
                for (const TAlpha alpha : {TAlpha::kRandom, TAlpha::kOpaque, TAlpha::kOneLaneNot, TAlpha::kNearlyOpaque})
                    for (int width = 1; width <= 64; ++width)
                        for (const std::size_t sourceShift : {0, 1, 3}) {
                            SCOPED_TRACE(testing::Message() << channels << " channels, " << depth << " bits, alpha " << int(alpha)
                                                            << ", " << width << " pixels, row " << sourceShift << " bytes before a page's end");
                            const TBytes samples = RandomSamples(random, width, channels, depth, alpha);
                            TGuardedBytes source(samples.size() + sourceShift);
                            std::memcpy(source.Data(), samples.data(), samples.size());
                            // Words 1 to 3 past an address of 64: never a vector's alignment.
                            const std::size_t wordShift = 1 + static_cast<std::size_t>(width) % 3;
                            std::vector<std::uint32_t> expected(static_cast<std::size_t>(width));
                            alignas(64) std::uint32_t words[4 + 64 + 4];
                            std::fill(std::begin(words), std::end(words), kCanary);
                            PngRowToWordsPortable(samples.data(), expected.data(), width, channels, depth);
                            PngRowToWords(source.Data(), words + wordShift, width, channels, depth);
                            for (int x = 0; x < width; ++x) ASSERT_EQ(words[wordShift + x], expected[x]) << "pixel " << x;
                            for (std::size_t i = 0; i < wordShift; ++i) ASSERT_EQ(words[i], kCanary) << "a word before the row written";
                            ASSERT_EQ(words[wordShift + width], kCanary) << "a word past the row written";
                        }
    });
}

TEST(PngRowsSimd, FiltersMatchThePortableCode) {
    std::mt19937 random(8);
    constexpr std::uint8_t kCanary = 0xA5;
    ForEachSimdTarget([&] {
        for (const std::uint8_t filter : {1, 2, 3, 4})
            for (const int bpp : {1, 2, 3, 4, 6, 8})
                for (int width = 1; width <= 64; ++width)
                    for (const std::size_t shift : {0, 1, 5}) {
                        SCOPED_TRACE(testing::Message() << "filter " << int(filter) << ", " << bpp << " bytes a pixel, " << width
                                                        << " pixels, " << shift << " bytes past an address of 64");
                        const std::size_t length = static_cast<std::size_t>(width * bpp);
                        TBytes raw(length), prior(length + kPngRowSlack);
                        for (std::uint8_t& byte : raw) byte = static_cast<std::uint8_t>(random());
                        for (std::size_t i = 0; i < length; ++i) prior[i] = static_cast<std::uint8_t>(random());
                        TBytes expected(raw);
                        expected.resize(length + kPngRowSlack);
                        ASSERT_TRUE(UnfilterPngRowPortable(filter, expected.data(), prior.data(), length, bpp));
                        // The row at an odd address, a canary past its slack.
                        alignas(64) std::uint8_t row[64 + 8 * 64 + kPngRowSlack + 1];
                        std::uint8_t* at = row + shift;
                        std::memcpy(at, raw.data(), length);
                        at[length + kPngRowSlack] = kCanary;
                        TBytes above(prior);
                        ASSERT_TRUE(UnfilterPngRow(filter, at, above.data(), length, bpp));
                        for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(at[i], expected[i]) << "byte " << i;
                        ASSERT_EQ(at[length + kPngRowSlack], kCanary) << "a byte past the slack written";
                        ASSERT_TRUE(std::equal(prior.begin(), prior.begin() + static_cast<std::ptrdiff_t>(length), above.begin()))
                            << "the row above changed";

                        // From a pixel on, the bytes before it already undone,
                        // as a row wider than a piece is.
                        const std::size_t from = static_cast<std::size_t>(bpp) * static_cast<std::size_t>(random() % width);
                        std::memcpy(at, expected.data(), from);
                        std::memcpy(at + from, raw.data() + from, length - from);
                        ASSERT_TRUE(UnfilterPngRow(filter, at, above.data(), length, bpp, from));
                        for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(at[i], expected[i]) << "byte " << i << ", from " << from;
                    }
    });
}

// Where the row's end is the end of what can be read, slack and all.
TEST(PngRowsSimd, FiltersReadNoFurtherThanTheSlack) {
    std::mt19937 random(9);
    ForEachSimdTarget([&] {
        for (const std::uint8_t filter : {1, 2, 3, 4})
            for (const int bpp : {1, 2, 3, 4, 6, 8})
                for (int width = 1; width <= 64; ++width) {
                    SCOPED_TRACE(testing::Message() << "filter " << int(filter) << ", " << bpp << " bytes a pixel, " << width << " pixels");
                    const std::size_t length = static_cast<std::size_t>(width * bpp);
                    TGuardedBytes row(length + kPngRowSlack), prior(length + kPngRowSlack);
                    for (std::size_t i = 0; i < length; ++i) row.Data()[i] = static_cast<std::uint8_t>(random());
                    for (std::size_t i = 0; i < length; ++i) prior.Data()[i] = static_cast<std::uint8_t>(random());
                    TBytes expected(row.Data(), row.Data() + length + kPngRowSlack);
                    ASSERT_TRUE(UnfilterPngRowPortable(filter, expected.data(), prior.Data(), length, bpp));
                    ASSERT_TRUE(UnfilterPngRow(filter, row.Data(), prior.Data(), length, bpp));
                    ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(length), row.Data()));
                }
    });
}

// The quick encoder's "sub" filter of picture words, against the portable
// loop: the words and the bytes each ending where an unreadable page
// begins, then both starting at odd words and bytes between canaries.
TEST(PngRowsSimd, SubFilterOfWordsMatchesThePortableCode) {
    std::mt19937 random(21);
    constexpr std::uint8_t kCanary = 0xA5;
    std::vector<std::size_t> widths;
    // A vector of 64 bytes is 64 pixels, and the vectors start at the
    // second: every tail of every vector's width, and longer rows.
    for (std::size_t n = 1; n <= 130; ++n) widths.push_back(n);
    widths.insert(widths.end(), {1001, 5000});
    ForEachSimdTarget([&] {
        for (const std::size_t n : widths) {
            SCOPED_TRACE(testing::Message() << n << " pixels");
            std::vector<std::uint32_t> words(n);
            for (std::uint32_t& word : words) word = static_cast<std::uint32_t>(random());
            TBytes expected(3 * n);
            png_sub_portable::SubFilterWords(words.data(), expected.data(), n);

            TGuardedBytes in(4 * n), out(3 * n);
            std::memcpy(in.Data(), words.data(), 4 * n);
            SubFilterWords(reinterpret_cast<const std::uint32_t*>(in.Data()), out.Data(), n);
            ASSERT_EQ(TBytes(out.Data(), out.Data() + 3 * n), expected) << "at the end of a page";

            for (std::size_t shift = 1; shift < 8; ++shift) {
                std::vector<std::uint32_t> at(n + 8);
                std::copy(words.begin(), words.end(), at.begin() + static_cast<std::ptrdiff_t>(shift));
                TBytes got(3 * n + 16, kCanary);
                SubFilterWords(at.data() + shift, got.data() + shift, n);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + static_cast<std::ptrdiff_t>(shift)))
                    << "from word and byte " << shift;
                for (std::size_t i = 0; i < shift; ++i) ASSERT_EQ(got[i], kCanary) << "a byte before the row written";
                for (std::size_t i = shift + 3 * n; i < got.size(); ++i) ASSERT_EQ(got[i], kCanary) << "a byte past the row written";
            }
        }
    });
}

// The portable filter is the reference: each of R, G and B less the same
// byte of the pixel before, wrapping below 0, the fourth byte dropped.
TEST(PngRowsPortable, SubFilterOfWordsTakesEachByteFromTheOneBefore) {
    const std::uint32_t words[] = {0x631E140Au, 0x07281905u, 0x00281905u};  // X B G R
    TBytes out(9);
    png_sub_portable::SubFilterWords(words, out.data(), 3);
    EXPECT_EQ(out, (TBytes{10, 20, 30, 251, 5, 10, 0, 0, 0}));
}

}  // namespace
