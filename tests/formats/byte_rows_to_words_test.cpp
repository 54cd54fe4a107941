#include "formats/byte_rows_to_words.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/simd_targets.h"

namespace {

using TRowToWords = void (*)(const std::uint8_t*, std::uint32_t*, std::size_t);

struct TRowCase {
    const char* name;
    int bytesAPixel;
    TRowToWords simd, portable;
};

const TRowCase kRowCases[] = {
    {"BGR", 3, BgrToWords, byte_rows_portable::BgrToWords},
    {"BGRX", 4, BgrxToWords, byte_rows_portable::BgrxToWords},
    {"RGB", 3, RgbToWords, byte_rows_portable::RgbToWords},
    {"grey", 1, GreyToWords, byte_rows_portable::GreyToWords},
};

// Each SIMD row against the portable one on the same random bytes, at every
// width from 1 to 64 and a few longer. The bytes and the words each end at
// an unreadable page, so that their starts fall at every alignment as the
// width grows and a step past either end crashes; a second pass starts
// them at each of the first few bytes and words of an aligned buffer.
TEST(ByteRowsSimd, EveryRowMatchesThePortableOneAtEveryWidthAndAlignment) {
    ForEachSimdTarget([] {
        std::mt19937 random(11);
        std::vector<std::size_t> widths;
        for (std::size_t n = 1; n <= 64; ++n) widths.push_back(n);
        widths.insert(widths.end(), {129, 1001, 5000});
        for (const TRowCase& c : kRowCases)
            for (const std::size_t n : widths) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << n << " pixels");
                const std::size_t size = n * static_cast<std::size_t>(c.bytesAPixel);
                std::vector<std::uint8_t> bytes(size);
                for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
                std::vector<std::uint32_t> expected(n);
                c.portable(bytes.data(), expected.data(), n);

                TGuardedBytes in(size), out(4 * n);
                std::memcpy(in.Data(), bytes.data(), size);
                auto* words = reinterpret_cast<std::uint32_t*>(out.Data());
                c.simd(in.Data(), words, n);
                ASSERT_EQ(std::vector<std::uint32_t>(words, words + n), expected) << "at the end of a page";

                for (std::size_t skew = 1; skew < 8; ++skew) {
                    std::vector<std::uint8_t> shifted(size + skew);
                    std::memcpy(shifted.data() + skew, bytes.data(), size);
                    std::vector<std::uint32_t> got(n + 4, 0xDEADBEEFu);
                    c.simd(shifted.data() + skew, got.data() + skew % 4, n);
                    ASSERT_EQ(std::vector<std::uint32_t>(got.begin() + skew % 4, got.begin() + skew % 4 + n), expected)
                        << "bytes from " << skew;
                    for (std::size_t k = 0; k < skew % 4; ++k) ASSERT_EQ(got[k], 0xDEADBEEFu) << "written before the row";
                    for (std::size_t k = skew % 4 + n; k < got.size(); ++k) ASSERT_EQ(got[k], 0xDEADBEEFu) << "written past the row";
                }
            }
    });
}

// The portable rows are the reference: each channel lands where the
// picture's words keep it.
TEST(ByteRowsPortable, ChannelsLandInTheirBytes) {
    const std::uint8_t three[] = {0x11, 0x22, 0x33};
    const std::uint8_t four[] = {0x11, 0x22, 0x33, 0x44};
    const std::uint8_t grey[] = {0x5A};
    std::uint32_t word = 0;
    byte_rows_portable::BgrToWords(three, &word, 1);
    EXPECT_EQ(word, 0xFF112233u);
    byte_rows_portable::BgrxToWords(four, &word, 1);
    EXPECT_EQ(word, 0xFF112233u);
    byte_rows_portable::RgbToWords(three, &word, 1);
    EXPECT_EQ(word, 0xFF332211u);
    byte_rows_portable::GreyToWords(grey, &word, 1);
    EXPECT_EQ(word, 0xFF5A5A5Au);
}

}  // namespace
