// The TIFF row kernels' SIMD versions against their portable loops, on the
// same random bytes, for every instruction set compiled in that this
// processor runs: every width from 1 pixel to past two of the widest
// vectors (so that rows end in a vector, a tail, or both), at odd
// alignments of the samples and the words, and for bilevel rows every bit
// offset and both fill orders. A word past the row must stay as it was.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include "formats/tiff/tiff_row_kernels.h"

namespace {

constexpr int kMostWidth = 140;  // past two vectors of 64 bytes
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// Runs check once for each compiled instruction set this processor runs,
// the kernels dispatching to it alone.
void ForEachTarget(const std::function<void(const std::string&)>& check) {
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE(targets.empty());
    for (const std::int64_t target : targets) {
        hwy::SetSupportedTargetsForTest(target);
        check(hwy::TargetName(target));
    }
    hwy::SetSupportedTargetsForTest(0);
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Runs a kernel and its portable loop into words wordOffset words past a
// 64-byte boundary, and expects the same width words and nothing written
// before or past them.
void ExpectSameWords(const std::function<void(std::uint32_t*)>& simd, const std::function<void(std::uint32_t*)>& portable,
                     int width, int wordOffset, const std::string& where) {
    alignas(64) std::uint32_t got[kMostWidth + 24], want[kMostWidth + 24];
    std::fill(std::begin(got), std::end(got), kUntouched);
    std::fill(std::begin(want), std::end(want), kUntouched);
    simd(got + wordOffset);
    portable(want + wordOffset);
    for (int x = 0; x < width + 8; ++x)
        if (got[wordOffset + x] != want[wordOffset + x]) {
            ADD_FAILURE() << where << ": pixel " << x << " of " << width << " is " << std::hex << got[wordOffset + x]
                          << ", the portable loop's " << want[wordOffset + x];
            return;
        }
    for (int x = 0; x < wordOffset; ++x) ASSERT_EQ(got[x], kUntouched) << where << ": a word before the row was written";
}

TEST(TiffRowKernels, BilevelRowsMatchThePortableLoopAtEveryWidthOffsetAndOrder) {
    const std::vector<std::uint8_t> bytes = RandomBytes(kMostWidth / 8 + 8, 1);
    ForEachTarget([&](const std::string& target) {
        for (const bool lsbFirst : {false, true})
            for (int firstBit = 0; firstBit < 8; ++firstBit)
                for (int width = 1; width <= kMostWidth; ++width) {
                    const int byteOffset = width % 3;  // rows that start at odd addresses too
                    const TBitRow row{bytes.data() + byteOffset, firstBit, lsbFirst};
                    ExpectSameWords([&](std::uint32_t* out) { BitsToWords(row, out, width, 0xFFFFFFFFu, 0xFF000000u); },
                                    [&](std::uint32_t* out) { BitsToWordsPortable(row, out, width, 0xFFFFFFFFu, 0xFF000000u); },
                                    width, width % 4,
                                    target + (lsbFirst ? ", low bit first" : ", high bit first") + ", first bit " +
                                        std::to_string(firstBit));
                }
    });
}

TEST(TiffRowKernels, GreyAndRgbRowsMatchThePortableLoopAtEveryWidth) {
    const std::vector<std::uint8_t> bytes = RandomBytes(3 * kMostWidth + 8, 2);
    ForEachTarget([&](const std::string& target) {
        for (int width = 1; width <= kMostWidth; ++width)
            for (int offset = 0; offset < 4; ++offset) {
                const std::uint8_t* samples = bytes.data() + offset;
                for (const bool minIsWhite : {false, true})
                    ExpectSameWords([&](std::uint32_t* out) { GreyToWords(samples, out, width, minIsWhite); },
                                    [&](std::uint32_t* out) { GreyToWordsPortable(samples, out, width, minIsWhite); },
                                    width, 3 - offset, target + (minIsWhite ? ", grey, 0 white" : ", grey, 0 black"));
                ExpectSameWords([&](std::uint32_t* out) { RgbToWords(samples, out, width); },
                                [&](std::uint32_t* out) { RgbToWordsPortable(samples, out, width); }, width,
                                3 - offset, target + ", RGB");
            }
    });
}

// The portable loops, worked by hand: the reference the SIMD is held to.
TEST(TiffRowKernels, PortableLoopsReadBitsAndSamplesInTheirOrder) {
    constexpr std::uint32_t kZero = 0xFFFFFFFF, kOne = 0xFF000000;
    const std::uint8_t bits[] = {0b1100'0001, 0b0000'0001};
    const struct {
        TBitRow row;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {{bits, 0, false}, {kOne, kOne, kZero, kZero, kZero, kZero, kZero, kOne, kZero}},
        {{bits, 6, false}, {kZero, kOne, kZero, kZero, kZero, kZero, kZero, kZero, kZero, kOne}},
        {{bits, 0, true}, {kOne, kZero, kZero, kZero, kZero, kZero, kOne, kOne, kOne}},
        {{bits, 7, true}, {kOne, kOne, kZero}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> words(c.words.size());
        BitsToWordsPortable(c.row, words.data(), static_cast<int>(words.size()), kZero, kOne);
        EXPECT_EQ(words, c.words) << "first bit " << c.row.firstBit << (c.row.lsbFirst ? ", low bit first" : "");
    }
    const std::uint8_t samples[] = {0x10, 0x20, 0x30, 0x00, 0xFF, 0x80};
    std::uint32_t words[2];
    RgbToWordsPortable(samples, words, 2);
    EXPECT_EQ(words[0], 0xFF302010u);
    EXPECT_EQ(words[1], 0xFF80FF00u);
    GreyToWordsPortable(samples, words, 2, false);
    EXPECT_EQ(words[0], 0xFF101010u);
    GreyToWordsPortable(samples, words, 2, true);
    EXPECT_EQ(words[1], 0xFFDFDFDFu);
}

}  // namespace
