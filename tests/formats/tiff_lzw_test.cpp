// The program's own LZW strip decoder on codes written by hand: what it
// reads is byte for byte what libtiff reads, and what is not a plain strip
// (damage, or what only libtiff decides) is left to libtiff.

#include "formats/tiff/tiff_lzw.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/libtiff_open.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kClear = 256, kEnd = 257;

// Codes high bit first at the widths a reader takes them: 9 bits after a
// Clear, a bit more once the table holds 511, 1023 and 2047 codes.
class TCodeWriter {
public:
    TCodeWriter& operator<<(std::uint32_t code) {
        if (code < kClear) ++literals_;
        for (int bit = bits_ - 1; bit >= 0; --bit) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if (code >> bit & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> used_ % 8);
            ++used_;
        }
        if (code == kClear) {
            next_ = 258, bits_ = 9, fresh_ = true;
        } else if (fresh_) {
            fresh_ = false;  // the first code after a Clear makes none
        } else if (++next_ == (1u << bits_) - 1 && bits_ < 12) {
            ++bits_;
        }
        return *this;
    }
    std::uint32_t Next() const { return next_; }
    std::size_t Literals() const { return literals_; }
    const TBytes& Bytes() const { return bytes_; }

private:
    TBytes bytes_;
    int used_ = 0;  // bits written
    int bits_ = 9;
    std::uint32_t next_ = 258;  // the code the table makes next
    bool fresh_ = true;
    std::size_t literals_ = 0;  // codes of one byte written
};

TCodeWriter Codes(std::initializer_list<std::uint32_t> codes) {
    TCodeWriter writer;
    for (const std::uint32_t code : codes) writer << code;
    return writer;
}

// Literals that make the table reach last, then, cleared, a few more.
TCodeWriter FullTable(std::uint32_t last, bool cleared) {
    TCodeWriter writer;
    writer << kClear;
    for (std::uint32_t v = 0; writer.Next() <= last; ++v) writer << v % 251;
    if (cleared) writer << kClear << 7 << 8;
    return writer;
}

// A one-row grey page of size pixels whose strip is codes, as libtiff reads
// it; nothing when libtiff fails or complains.
std::optional<TBytes> AsLibtiffReadsIt(const TBytes& codes, std::size_t size) {
    const std::string path = (std::filesystem::path(testing::TempDir()) / ("tiff_lzw_test_" + std::to_string(::getpid()) + ".tif")).string();
    TIFF* out = TIFFOpen(path.c_str(), "w");
    if (!out) return std::nullopt;
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(size));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFWriteRawStrip(out, 0, const_cast<std::uint8_t*>(codes.data()), static_cast<tmsize_t>(codes.size()));
    TIFFClose(out);
    int complaints = 0;
    TIFF* in = OpenCountingComplaints(path, complaints);
    std::optional<TBytes> row;
    if (in) {
        TBytes line(size);
        if (TIFFReadScanline(in, line.data(), 0, 0) == 1 && complaints == 0) row = line;
        TIFFClose(in);
    }
    std::filesystem::remove(path);
    return row;
}

TEST(TiffLzwTest, ReadsPlainStripsAsLibtiffAndLeavesTheRestToIt) {
    struct TCase {
        const char* name;
        TCodeWriter codes;
        std::size_t size;
        bool plain;
    };
    const TCase cases[] = {
        {"strings of the table", Codes({kClear, 'A', 'B', 258, kEnd}), 4, true},
        {"codes naming the string being made", Codes({kClear, 'A', 258, 259, kEnd}), 6, true},
        {"a Clear part way", Codes({kClear, 'A', 'B', 258, kClear, 'C', 'C', 258, kEnd}), 8, true},
        {"no end code once the strip is full", Codes({kClear, 'A', 'B', 258}), 4, true},
        {"a table full to its last code, cleared", FullTable(4094, true), 0, true},
        {"a table past its last code", FullTable(4095, false), 0, false},
        {"an end before the strip is full", Codes({kClear, 'A', 'B', kEnd}), 3, false},
        {"a code past the table", Codes({kClear, 'A', 300, 'A', 'A'}), 3, false},
        {"no Clear first", Codes({'A', 'B', kEnd}), 2, false},
        {"a Clear followed by a code of the table", Codes({kClear, 258, 'A', kEnd}), 2, false},
        {"a string past the strip's end", Codes({kClear, 'A', 'B', 258, kEnd}), 3, false},
        {"codes that run out", Codes({kClear, 'A'}), 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes& codes = c.codes.Bytes();
        // A full table's strip is its single bytes.
        const std::size_t size = c.size ? c.size : c.codes.Literals();
        std::vector<std::uint8_t> buffer(LzwBufferBytes(size));
        const bool plain = DecodePlainLzwStrip(codes, buffer, size);
        EXPECT_EQ(plain, c.plain);
        if (!plain) continue;
        const std::optional<TBytes> libtiff = AsLibtiffReadsIt(codes, size);
        ASSERT_TRUE(libtiff.has_value()) << "libtiff refuses it";
        EXPECT_EQ(TBytes(buffer.begin() + kLzwBytesAt, buffer.begin() + static_cast<std::ptrdiff_t>(kLzwBytesAt + size)), *libtiff);
    }
    // Old-style codes, low bit first, go to libtiff.
    std::vector<std::uint8_t> buffer(LzwBufferBytes(4));
    EXPECT_FALSE(DecodePlainLzwStrip(TBytes{0x00, 0x01, 0x82, 0x40, 0x80}, buffer, 2));
}

}  // namespace
