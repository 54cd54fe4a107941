// The SIMD rows of raw PBM, PGM and PPM files on every instruction set this
// processor runs that Highway compiled, against the portable loops on the
// same random bytes: at every width from 1 to 130 pixels (every tail of a
// vector of up to 64 bytes) and longer, at odd addresses, and where the
// bytes and words end at an unreadable page; a sample above the largest
// value found where the portable loop finds it; and every sample of every
// largest value of 8 bits, and many of 16, scaled as the decoder's table
// of (v * 255 + largest / 2) / largest scaled them.

#include "formats/netpbm_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/simd_targets.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
using TWords = std::vector<std::uint32_t>;

// What a row is: bits (channels 0), or samples of channels up to largest.
struct TRowKind {
    int channels;
    std::uint32_t largest;
};

const TRowKind kRowKinds[] = {{0, 1},   {1, 1},    {1, 7},    {1, 100},   {1, 254},   {3, 3},     {3, 254},
                              {1, 256}, {1, 1000}, {1, 65535}, {3, 257},  {3, 4095},  {3, 65534}};

std::size_t SampleBytes(const TRowKind& kind) { return kind.largest > 255 ? 2 : 1; }

std::size_t RowBytes(const TRowKind& kind, std::size_t width) {
    return kind.channels == 0 ? (width + 7) / 8 : width * static_cast<std::size_t>(kind.channels) * SampleBytes(kind);
}

void PutSample(TBytes& row, const TRowKind& kind, std::size_t i, std::uint32_t v) {
    if (SampleBytes(kind) == 2) {
        row[2 * i] = static_cast<std::uint8_t>(v >> 8);
        row[2 * i + 1] = static_cast<std::uint8_t>(v);
    } else {
        row[i] = static_cast<std::uint8_t>(v);
    }
}

// Random bits, or random samples from 0 to largest, a fifth of them 0 or largest.
TBytes RandomRow(std::mt19937& random, const TRowKind& kind, std::size_t width) {
    TBytes row(RowBytes(kind, width));
    if (kind.channels == 0) {
        for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(random());
        return row;
    }
    for (std::size_t i = 0; i < width * static_cast<std::size_t>(kind.channels); ++i) {
        const std::uint32_t pick = static_cast<std::uint32_t>(random());
        PutSample(row, kind, i, pick % 10 == 0 ? 0 : pick % 10 == 1 ? kind.largest : pick % (kind.largest + 1));
    }
    return row;
}

// The SIMD row of kind; returns what it returns (samples within largest).
std::size_t Simd(const TRowKind& kind, const std::uint8_t* row, std::uint32_t* out, std::size_t width) {
    if (kind.channels == 0) return PbmBitsToWords(row, out, width), width;
    return ScaledSamplesToWords(row, out, width, kind.channels, kind.largest);
}

std::size_t Portable(const TRowKind& kind, const std::uint8_t* row, std::uint32_t* out, std::size_t width) {
    if (kind.channels == 0) return netpbm_rows_portable::PbmBitsToWords(row, out, width), width;
    return netpbm_rows_portable::ScaledSamplesToWords(row, out, width, kind.channels, kind.largest);
}

std::vector<std::size_t> Widths() {
    std::vector<std::size_t> widths;
    for (std::size_t n = 1; n <= 130; ++n) widths.push_back(n);
    widths.insert(widths.end(), {1001, 5003});
    return widths;
}

TEST(NetpbmRowsSimd, EveryRowMatchesThePortableOneAtEveryWidthAndAlignment) {
    std::mt19937 random(17);
    constexpr std::uint32_t kCanary = 0xDEADBEEFu;
    ForEachSimdTarget([&] {
        for (const TRowKind& kind : kRowKinds)
            for (const std::size_t n : Widths()) {
                SCOPED_TRACE(testing::Message() << kind.channels << " channels up to " << kind.largest << ", " << n << " pixels");
                const TBytes row = RandomRow(random, kind, n);
                const std::size_t samples = n * static_cast<std::size_t>(std::max(kind.channels, 1));
                TWords expected(n);
                ASSERT_EQ(Portable(kind, row.data(), expected.data(), n), samples);

                TGuardedBytes in(row.size()), out(4 * n);
                std::memcpy(in.Data(), row.data(), row.size());
                auto* words = reinterpret_cast<std::uint32_t*>(out.Data());
                ASSERT_EQ(Simd(kind, in.Data(), words, n), samples) << "at the end of a page";
                ASSERT_EQ(TWords(words, words + n), expected) << "at the end of a page";

                for (std::size_t skew = 1; skew < 8; ++skew) {
                    TBytes shifted(row.size() + skew);
                    std::memcpy(shifted.data() + skew, row.data(), row.size());
                    TWords got(n + 8, kCanary);
                    ASSERT_EQ(Simd(kind, shifted.data() + skew, got.data() + skew, n), samples);
                    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + static_cast<std::ptrdiff_t>(skew)))
                        << "bytes and words from " << skew;
                    for (std::size_t k = 0; k < skew; ++k) ASSERT_EQ(got[k], kCanary) << "written before the row";
                    for (std::size_t k = skew + n; k < got.size(); ++k) ASSERT_EQ(got[k], kCanary) << "written past the row";
                }
            }
    });
}

// One sample above largest (and another after it) anywhere in the row: the
// place of the first is returned, the pixels before it as the portable
// loop makes them.
TEST(NetpbmRowsSimd, TheFirstSampleAboveTheLargestIsFound) {
    std::mt19937 random(19);
    ForEachSimdTarget([&] {
        for (const TRowKind& kind : kRowKinds) {
            const std::uint32_t top = SampleBytes(kind) == 2 ? 65535 : 255;
            if (kind.channels == 0 || kind.largest == top) continue;
            for (const std::size_t n : Widths()) {
                SCOPED_TRACE(testing::Message() << kind.channels << " channels up to " << kind.largest << ", " << n << " pixels");
                TBytes row = RandomRow(random, kind, n);
                const std::size_t samples = n * static_cast<std::size_t>(kind.channels);
                const std::size_t first = random() % samples;
                PutSample(row, kind, first, random() % 2 ? kind.largest + 1 : top);
                if (first + 1 < samples) PutSample(row, kind, first + 1 + random() % (samples - first - 1), kind.largest + 1);
                TWords expected(n), got(n);
                ASSERT_EQ(Portable(kind, row.data(), expected.data(), n), first);
                TGuardedBytes in(row.size());
                std::memcpy(in.Data(), row.data(), row.size());
                ASSERT_EQ(Simd(kind, in.Data(), got.data(), n), first);
                const std::size_t done = first / static_cast<std::size_t>(kind.channels);
                ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(done), got.begin()));
            }
        }
    });
}

// Each sample from 0 to largest, in order and shuffled, as the nearest
// 8-bit value: every largest of 8 bits, and 16-bit ones at the edges and
// at random.
TEST(NetpbmRowsSimd, EverySampleIsScaledToTheNearestEightBitValue) {
    std::mt19937 random(23);
    std::vector<std::uint32_t> largests;
    for (std::uint32_t largest = 1; largest <= 254; ++largest) largests.push_back(largest);
    largests.insert(largests.end(), {256, 257, 511, 1000, 1023, 4095, 32767, 32768, 65533, 65534, 65535});
    for (int i = 0; i < 20; ++i) largests.push_back(256 + random() % 65280);
    ForEachSimdTarget([&] {
        for (const std::uint32_t largest : largests)
            for (const int channels : {1, 3}) {
                SCOPED_TRACE(testing::Message() << channels << " channels up to " << largest);
                const TRowKind kind{channels, largest};
                std::vector<std::uint32_t> values(largest + 1);
                for (std::uint32_t v = 0; v <= largest; ++v) values[v] = v;
                if (channels == 3) std::shuffle(values.begin(), values.end(), random);
                while (values.size() % 3 != 0) values.push_back(largest);
                const std::size_t n = values.size() / static_cast<std::size_t>(channels);
                TBytes row(values.size() * SampleBytes(kind));
                for (std::size_t i = 0; i < values.size(); ++i) PutSample(row, kind, i, values[i]);
                TWords words(n);
                ASSERT_EQ(Simd(kind, row.data(), words.data(), n), values.size());
                for (std::size_t x = 0; x < n; ++x) {
                    std::uint32_t expected = 0xFF000000u;
                    for (std::size_t c = 0; c < 3; ++c) {
                        const std::uint64_t v = values[x * static_cast<std::size_t>(channels) + (channels == 3 ? c : 0)];
                        expected |= static_cast<std::uint32_t>((v * 255 + largest / 2) / largest) << (8 * c);
                    }
                    ASSERT_EQ(words[x], expected) << "pixel " << x;
                }
            }
    });
}

// The portable rows are the reference: bits from the highest, 1 black; each
// channel lands where the picture's words keep it.
TEST(NetpbmRowsPortable, BitsAndChannelsLandWhereTheWordsKeepThem) {
    const std::uint8_t bits[] = {0xB0, 0x80};
    TWords words(9);
    netpbm_rows_portable::PbmBitsToWords(bits, words.data(), 9);
    constexpr std::uint32_t b = 0xFF000000u, w = 0xFFFFFFFFu;
    EXPECT_EQ(words, (TWords{b, w, b, b, w, w, w, w, b}));
    // Largest 100: 1, 2 and 99 are 2.55, 5.1 and 252.45 in 8 bits.
    const std::uint8_t rgb[] = {1, 2, 99};
    EXPECT_EQ(netpbm_rows_portable::ScaledSamplesToWords(rgb, words.data(), 1, 3, 100), 3u);
    EXPECT_EQ(words[0], 0xFFFC0503u);
    // Largest 1000, high byte first: 999 is 254.75; 1001 is above it.
    const std::uint8_t pairs[] = {0x03, 0xE7, 0x03, 0xE9};
    EXPECT_EQ(netpbm_rows_portable::ScaledSamplesToWords(pairs, words.data(), 2, 1, 1000), 1u);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
}

}  // namespace
