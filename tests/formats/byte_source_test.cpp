// The buffered reader hands out exactly the source's bytes, in order,
// however the reads fall against its buffer's end: every buffer size against
// every length of read, small reads through the buffer and large ones past it.

#include "formats/byte_source.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    TBytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Reads everything from a reader over bytes with a buffer of bufferSize,
// asking for the lengths of pattern in turn, and returns what came out.
// Each read's destination has guard bytes after the length asked for: the
// read may write none of them, nor anything past the bytes it returns.
TBytes ReadAll(const TBytes& bytes, std::size_t bufferSize, const std::vector<std::size_t>& pattern) {
    constexpr std::size_t kGuard = 8;
    TMemorySource source(bytes);
    TBufferedReader reader(source, bufferSize);
    TBytes out;
    for (std::size_t turn = 0;; ++turn) {
        const std::size_t asked = pattern[turn % pattern.size()];
        TBytes piece(asked + kGuard, 0xA5);
        const std::size_t got = reader.Read(piece.data(), asked);
        EXPECT_LE(got, asked);
        for (std::size_t k = got; k < piece.size(); ++k) {
            if (piece[k] == 0xA5) continue;
            ADD_FAILURE() << "written past the bytes read: byte " << k << " of a read of " << asked << " that gave " << got;
            return out;
        }
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < asked) break;
        if (out.size() > bytes.size()) break;  // more than the source holds: the comparison says so
    }
    EXPECT_EQ(reader.Read(out.data(), 0), 0u);
    std::uint8_t one = 0;
    EXPECT_EQ(reader.Read(&one, 1), 0u) << "bytes after the end";
    return out;
}

TEST(BufferedReader, GivesTheSourcesBytesHoweverReadsMeetItsBufferEnd) {
    const TBytes bytes = RandomBytes(1000, 301);
    for (std::size_t bufferSize = 1; bufferSize <= 17; ++bufferSize) {
        // Every length from one byte to past twice the buffer, each as the
        // only length read, and all of them in turn.
        std::vector<std::size_t> all;
        for (std::size_t length = 1; length <= 2 * bufferSize + 2; ++length) {
            SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << ", reads of " << length);
            all.push_back(length);
            EXPECT_EQ(ReadAll(bytes, bufferSize, {length}), bytes);
        }
        SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << ", reads of every length in turn");
        EXPECT_EQ(ReadAll(bytes, bufferSize, all), bytes);
    }
}

// The size the decoders use, over data as long as a picture of some
// hundreds of kilobytes, read in lengths a PNG or GIF library asks for.
TEST(BufferedReader, GivesTheSourcesBytesAcrossManyBuffersOfTheDecodersSize) {
    const TBytes bytes = RandomBytes(481 * 1024 + 77, 7);
    for (const std::vector<std::size_t>& pattern : std::vector<std::vector<std::size_t>>{
             {8, 8191, 4}, {4, 8, 13, 255, 1}, {65536}, {65535, 2}, {100000, 3}}) {
        SCOPED_TRACE(testing::Message() << "first read " << pattern.front());
        EXPECT_EQ(ReadAll(bytes, 64 * 1024, pattern), bytes);
    }
}

}  // namespace
