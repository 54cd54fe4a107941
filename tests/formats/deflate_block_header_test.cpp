// The verdict on a deflate block header that a stream may end inside, held
// to zlib's own: zlib itself reads each header here, cut at every bit and
// with single bits changed, and says whether it waits for more, refuses
// it, or has read it whole.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "formats/png/deflate_block_header.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

bool BitAt(const TBytes& bytes, std::size_t at) { return (bytes[at / 8] >> (at % 8) & 1) != 0; }

// The first count bits of bytes, a header's from its first bit.
TDeflateBits FirstBits(const TBytes& bytes, std::size_t count) {
    TDeflateBits bits;
    for (std::size_t at = 0; at < count; ++at) bits.Append(BitAt(bytes, at) ? 1 : 0, 1);
    return bits;
}

const char* Name(TBlockHeaderVerdict verdict) {
    switch (verdict) {
    case TBlockHeaderVerdict::kCut: return "cut";
    case TBlockHeaderVerdict::kInvalid: return "invalid";
    case TBlockHeaderVerdict::kWhole: return "whole";
    }
    return "?";
}

// zlib's verdict on the first count bits of bytes, a raw deflate stream
// whose end lies on a byte boundary: the bits short of a whole byte come
// first, put into zlib's bit buffer, then the bytes. zlib stops once it
// has read a block's header whole (Z_TREES).
TBlockHeaderVerdict ZlibVerdict(const TBytes& bytes, std::size_t count) {
    const std::size_t loose = count % 8;
    unsigned looseBits = 0;
    for (std::size_t i = 0; i < loose; ++i) looseBits |= static_cast<unsigned>(BitAt(bytes, i)) << i;
    TBytes whole;
    for (std::size_t at = loose; at < count; at += 8) {
        std::uint8_t byte = 0;
        for (int i = 0; i < 8; ++i) byte |= static_cast<std::uint8_t>(BitAt(bytes, at + static_cast<std::size_t>(i)) << i);
        whole.push_back(byte);
    }
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    EXPECT_EQ(inflatePrime(&z, static_cast<int>(loose), static_cast<int>(looseBits)), Z_OK);
    std::uint8_t out[1];
    z.next_in = whole.data();
    z.avail_in = static_cast<uInt>(whole.size());
    z.next_out = out;
    z.avail_out = sizeof out;
    const int result = inflate(&z, Z_TREES);
    const bool headerRead = (z.data_type & 256) != 0;
    inflateEnd(&z);
    if (result == Z_DATA_ERROR) return TBlockHeaderVerdict::kInvalid;
    return headerRead ? TBlockHeaderVerdict::kWhole : TBlockHeaderVerdict::kCut;
}

// The bytes a raw deflate stream of data starts with, as zlib writes it.
TBytes RawDeflate(const TBytes& data, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    TBytes out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<std::uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Each cut of bytes from its first bit to where zlib has read a header
// whole (a few bits more), every step bits, judged alike.
void ExpectZlibsVerdicts(const TBytes& bytes, std::size_t step, const std::string& what) {
    for (std::size_t count = 0; count <= 8 * bytes.size(); count += step) {
        const TBlockHeaderVerdict zlibs = ZlibVerdict(bytes, count);
        const TBlockHeaderVerdict ours = JudgeDeflateBlockHeader(FirstBits(bytes, count));
        ASSERT_EQ(Name(ours), std::string(Name(zlibs))) << what << ", cut after " << count << " bits";
        if (zlibs == TBlockHeaderVerdict::kWhole || zlibs == TBlockHeaderVerdict::kInvalid) {
            // Judged once: more bytes leave it as it is. (Not more bits: a
            // stored block's lengths start where the bytes' boundaries are.)
            if (count % 8 == 0) {
                ASSERT_EQ(Name(JudgeDeflateBlockHeader(FirstBits(bytes, 8 * bytes.size()))), std::string(Name(zlibs))) << what;
            }
            return;
        }
    }
}

// Headers made by hand, each a verdict zlib reaches at a point of its own.
TEST(DeflateBlockHeader, EachCheckIsMadeWhereZlibMakesIt) {
    struct TCase {
        const char* name;
        TBytes bytes;
        TBlockHeaderVerdict verdict;  // on every bit of bytes
    };
    // A dynamic block's header: not the last block, then HLIT, HDIST and
    // HCLEN, then the code-length code's lengths (16, 17, 18, 0, 8, ...),
    // then bits of the code lengths, first first.
    const auto dynamic = [](unsigned hlit, unsigned hdist, unsigned hclen, std::vector<unsigned> lengths, std::string more = "") {
        TDeflateBits bits;
        bits.Append(0b100, 3);
        bits.Append(hlit, 5);
        bits.Append(hdist, 5);
        bits.Append(hclen, 4);
        for (unsigned length : lengths) bits.Append(length, 3);
        for (char bit : more) bits.Append(bit == '1' ? 1 : 0, 1);
        TBytes bytes((bits.Size() + 7) / 8);
        for (std::size_t at = 0; at < bits.Size(); ++at) bytes[at / 8] |= static_cast<std::uint8_t>(bits.Bit(at) << (at % 8));
        return bytes;
    };
    const auto emptyCodeLengthCode = [&](std::size_t bytes) {
        TBytes b = dynamic(0, 0, 0, {0, 0, 0, 0});
        b.resize(bytes);
        return b;
    };
    const std::vector<TCase> cases{
        // The fuzzer's stream: four code-length code lengths, all 0. zlib
        // takes the empty code, reads each of the 258 code lengths as a 0
        // of one bit, and only then misses the end-of-block code.
        {"an empty code-length code, 4 bytes", emptyCodeLengthCode(4), TBlockHeaderVerdict::kCut},
        {"an empty code-length code, 32 bytes", emptyCodeLengthCode(32), TBlockHeaderVerdict::kCut},
        {"an empty code-length code, 36 bytes", emptyCodeLengthCode(36), TBlockHeaderVerdict::kInvalid},
        // A repeat of the code length before the first: wrong once its two
        // bits of count are read. (Code lengths 0 and 16 of a bit each.)
        {"a repeat first", dynamic(0, 0, 0, {1, 0, 0, 1}, "101"), TBlockHeaderVerdict::kInvalid},
        {"a repeat past the last code length", dynamic(0, 0, 0, {1, 0, 1, 0}, "11111111"), TBlockHeaderVerdict::kCut},
        {"four code-length codes of 1 bit", dynamic(0, 0, 0, {1, 1, 1, 1}), TBlockHeaderVerdict::kInvalid},
        {"a code-length code left incomplete", dynamic(0, 0, 0, {1, 0, 0, 0}), TBlockHeaderVerdict::kInvalid},
        {"HLIT 287", dynamic(30, 0, 0, {}), TBlockHeaderVerdict::kInvalid},
        {"HLIT 287, its HCLEN cut", {0xF4, 0x00}, TBlockHeaderVerdict::kCut},
        {"HDIST 32", dynamic(0, 31, 0, {}), TBlockHeaderVerdict::kInvalid},
        {"block type 3", {0x06}, TBlockHeaderVerdict::kInvalid},
        {"block type 3, the last block", {0x07}, TBlockHeaderVerdict::kInvalid},
        {"a fixed block", {0x02}, TBlockHeaderVerdict::kWhole},
        {"a stored block", {0x00, 0x05, 0x00, 0xFA, 0xFF}, TBlockHeaderVerdict::kWhole},
        {"a stored block, its NLEN wrong", {0x00, 0x05, 0x00, 0xFA, 0xFE}, TBlockHeaderVerdict::kInvalid},
        {"a stored block, its NLEN cut", {0x00, 0x05, 0x00, 0xFA}, TBlockHeaderVerdict::kCut},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Name(JudgeDeflateBlockHeader(FirstBits(c.bytes, 8 * c.bytes.size()))), std::string(Name(c.verdict)));
        ExpectZlibsVerdicts(c.bytes, 1, c.name);
    }
}

// The headers zlib writes, for data of several kinds, cut at every bit,
// and again with each of their first bits changed: ours and zlib's
// verdicts agree at every cut.
TEST(DeflateBlockHeader, ZlibsHeadersCutAnywhereAreJudgedAsZlibJudgesThem) {
    std::mt19937 random(7);
    TBytes text, skewed, noise;
    const std::string words = "the black squares of a page, found and listed; ";
    for (int i = 0; i < 4000; ++i) text.push_back(static_cast<std::uint8_t>(words[random() % words.size()]));
    for (int i = 0; i < 4000; ++i) skewed.push_back(static_cast<std::uint8_t>(std::min<unsigned>(random() % 64, random() % 64)));
    for (int i = 0; i < 4000; ++i) noise.push_back(static_cast<std::uint8_t>(random()));
    const std::vector<std::pair<std::string, TBytes>> streams{
        {"text", RawDeflate(text, 9, Z_DEFAULT_STRATEGY)},
        {"small numbers", RawDeflate(skewed, 6, Z_DEFAULT_STRATEGY)},
        {"runs", RawDeflate(skewed, 6, Z_RLE)},
        {"Huffman codes alone", RawDeflate(noise, 6, Z_HUFFMAN_ONLY)},
        {"fixed codes", RawDeflate(text, 6, Z_FIXED)},
        {"stored", RawDeflate(noise, 0, Z_DEFAULT_STRATEGY)},
    };
    for (const auto& [name, stream] : streams) {
        const TBytes head(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(stream.size(), 160)));
        ExpectZlibsVerdicts(head, 1, name);
        for (std::size_t flip = 0; flip < 8 * std::min<std::size_t>(head.size(), 72); ++flip) {
            TBytes changed = head;
            changed[flip / 8] ^= static_cast<std::uint8_t>(1 << (flip % 8));
            ExpectZlibsVerdicts(changed, 5, name + ", bit " + std::to_string(flip) + " changed");
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
