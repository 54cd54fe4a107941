/*
 * Reads and writes uncompressed 24-bit bitmaps. Decoding reads both headers in one go, checks
 * their fields against each other, the limits and the source's length, and only then allocates and
 * spreads the rows strip by strip. Encoding writes the same 54 header bytes and the rows from the
 * bottom up, so the field offsets and row padding on the two sides must stay in step. Bad input
 * throws std::runtime_error, a picture that can't be written std::length_error.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "formats/bitmap_codec.h"
#include "formats/decoder_support.h"
#include "core/picture/pixel_surface.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint16_t kBitsPerPixel = 24;
constexpr std::uint32_t kNoCompression = 0;

// Bytes of one stored row: three per pixel, padded to a multiple of four.
std::uint64_t RowBytes(std::uint64_t width) { return (width * 3 + 3) / 4 * 4; }

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    // The top byte is made unsigned before its shift, as a byte promotes to a signed int. The
    // caller makes sure that at + 3 lies within b, since the span doesn't have to check it.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first, the order in which ReadU32 puts them together: 54 is written as 36 00 00
    // 00 in hexadecimal.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void WriteU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// One stored row of B, G, R bytes into the surface's R, G, B, 0xFF words.
void SpreadRow(const std::uint8_t* __restrict bgr, std::uint32_t* __restrict out, int width) {
    for (int x = 0; x < width; ++x, bgr += 3)
        out[x] = TPixelSurface::kOpaque | static_cast<std::uint32_t>(bgr[0]) << 16 | static_cast<std::uint32_t>(bgr[1]) << 8 | bgr[2];
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("bitmap: " + what); }

}  // namespace

TPixelSurface DecodeBitmap(std::span<const std::uint8_t> file, std::uint64_t maxPixels) {
    // Bytes in memory take the same path as a stream, so both meet the same checks.
    TMemorySource source(file);
    return DecodeBitmapStream(source, {.maxPixels = maxPixels});
}

TPixelSurface DecodeBitmapStream(TByteSource& source, const TDecodeLimits& limits) {
    std::array<std::uint8_t, kFileHeaderSize + kInfoHeaderSize> header{};
    const std::size_t got = source.Read(header.data(), header.size());
    // The span covers only the bytes that arrived, so a short file shows in its size instead of
    // being read as the array's zeros.
    const std::span<const std::uint8_t> file(header.data(), got);
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') Fail("signature is not \"BM\"");
    // 18 bytes reach to the end of the info header's size field, enough for the two reads that
    // follow. The later fields wait until all 54 bytes are known to be there.
    if (file.size() < kFileHeaderSize + 4) Fail("truncated file header");
    const std::uint32_t dataOffset = ReadU32(file, 10);
    const std::uint32_t infoSize = ReadU32(file, kFileHeaderSize);
    // A longer info header passes: its first 40 bytes are read here, and the rest is skipped along
    // with whatever else precedes the pixels.
    if (infoSize < kInfoHeaderSize) Fail("unsupported info header size " + std::to_string(infoSize));
    if (file.size() < kFileHeaderSize + kInfoHeaderSize) Fail("truncated info header");

    const auto width = static_cast<std::int32_t>(ReadU32(file, 18));
    const auto height = static_cast<std::int32_t>(ReadU32(file, 22));
    const std::uint16_t planes = ReadU16(file, 26);
    const std::uint16_t bits = ReadU16(file, 28);
    const std::uint32_t compression = ReadU32(file, 30);

    if (planes != 1) Fail("plane count " + std::to_string(planes) + ", expected 1");
    if (bits != kBitsPerPixel) Fail("bit depth " + std::to_string(bits) + ", only 24 is supported");
    if (compression != kNoCompression) Fail("compression " + std::to_string(compression) + ", only 0 (none) is supported");
    if (width <= 0 || height == 0 || height == INT32_MIN)
        Fail("invalid size " + std::to_string(width) + " x " + std::to_string(height));

    const bool bottomUp = height > 0;
    // A negative height means that the top row is stored first. It is widened to 64 bits before
    // its sign is turned.
    const std::uint64_t rows = bottomUp ? height : -static_cast<std::int64_t>(height);
    if (width > TPixelSurface::kMaxSide || rows > TPixelSurface::kMaxSide)
        Fail("size " + std::to_string(width) + " x " + std::to_string(rows) + " exceeds the largest side, " +
             std::to_string(TPixelSurface::kMaxSide));
    // A width of 5 has 15 bytes of pixels and a row of (15 + 3) / 4 * 4 = 16.
    const std::uint64_t rowBytes = RowBytes(static_cast<std::uint64_t>(width));
    if (dataOffset < kFileHeaderSize + infoSize) Fail("pixel data offset " + std::to_string(dataOffset) + " lies inside the headers");
    // Checked before allocating: the file must hold every row that it claims.
    const std::uint64_t needed = static_cast<std::uint64_t>(dataOffset) + rowBytes * rows;
    // A source that can't tell its length counts as endless: the check below then passes, and a
    // lack of bytes shows only when a read comes up short. Subtracting got keeps the sum from
    // wrapping.
    const std::uint64_t fileSize = got + source.Remaining().value_or(UINT64_MAX - got);
    auto failTruncated = [&] {
        Fail("truncated pixel data: " + std::to_string(width) + " x " + std::to_string(rows) + " needs " +
             std::to_string(needed) + " bytes, file has " + std::to_string(fileSize));
    };
    if (needed > fileSize) failTruncated();
    if (static_cast<std::uint64_t>(width) * rows > limits.maxPixels)
        Fail("size " + std::to_string(width) + " x " + std::to_string(rows) + " is more than the largest picture, " +
             std::to_string(limits.maxPixels) + " pixels");

    // A strip of about a megabyte at a time: few reads, and it stays in cache
    // while its rows are spread into the surface.
    const std::uint64_t stripRows = std::clamp<std::uint64_t>((1u << 20) / rowBytes, 1, rows);
    // The strip is also the scratch buffer for the skip below, so it has at least 4096 bytes even
    // when the rows are tiny. For a width of 1041 a row is 3124 bytes and a strip 335 rows.
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(std::max<std::uint64_t>(stripRows * rowBytes, 4096)));
    // The gap before the pixels is read and dropped. The earlier check of dataOffset matters here:
    // the subtraction is unsigned, and an offset below the 54 bytes already read would wrap to a
    // huge skip.
    for (std::uint64_t skip = dataOffset - header.size(); skip > 0;) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(skip, strip.size()));
        if (source.Read(strip.data(), step) != step) failTruncated();
        skip -= step;
    }
    // The loop below writes every row before the picture is returned; a failed read throws
    // instead, so no half-filled picture gets out.
    TPixelSurface picture = TPixelSurface::Unfilled(width, static_cast<int>(rows));
    ReportTotal(limits.progress, rows);
    // The inner loop advances r, one step for each row, so there is no step here.
    for (std::uint64_t r = 0; r < rows;) {
        const std::uint64_t count = std::min(stripRows, rows - r);
        const auto bytes = static_cast<std::size_t>(count * rowBytes);
        if (source.Read(strip.data(), bytes) != bytes) failTruncated();
        for (std::uint64_t k = 0; k < count; ++k, ++r) {
            // With 3 rows stored bottom-up, r = 0, 1, 2 go to y = 2, 1, 0.
            const int y = static_cast<int>(bottomUp ? rows - 1 - r : r);
            SpreadRow(strip.data() + k * rowBytes, picture.MutableRowWords(y), width);
        }
        ReportDone(limits.progress, r);
    }
    return picture;
}

std::uint64_t BitmapFileSize(int width, int height) {
    // A 2 x 2 picture takes 54 + 8 * 2 = 70 bytes, as each row of 6 bytes is padded to 8.
    return kFileHeaderSize + kInfoHeaderSize + RowBytes(static_cast<std::uint64_t>(width)) * static_cast<std::uint64_t>(height);
}

std::vector<std::uint8_t> EncodeBitmap(const TPixelSurface& picture) {
    const std::string size = std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
    // The decoder refuses a width or height of 0, so such a file couldn't be read back.
    if (picture.Width() == 0 || picture.Height() == 0)
        throw std::length_error("bitmap: cannot write an empty picture (" + size + ")");
    const std::uint64_t rowBytes = RowBytes(static_cast<std::uint64_t>(picture.Width()));
    const std::uint32_t dataOffset = kFileHeaderSize + kInfoHeaderSize;
    const std::uint64_t fileSize = BitmapFileSize(picture.Width(), picture.Height());
    // This comes before the sizes are narrowed to 32 bits, where a larger value would lose its
    // high bits unnoticed.
    if (fileSize > UINT32_MAX)
        throw std::length_error("bitmap: a " + size + " picture needs " + std::to_string(fileSize) +
                                " bytes, more than a bitmap file's size fields can hold");
    const auto imageSize = static_cast<std::uint32_t>(fileSize - dataOffset);

    std::vector<std::uint8_t> out;
    out.reserve(dataOffset + imageSize);
    // From here the order of the writes alone sets each field's offset: the pixel offset lands at
    // 10, the width at 18 and the compression at 30, where the decoder looks for them.
    out.push_back('B');
    out.push_back('M');
    WriteU32(out, dataOffset + imageSize);
    WriteU32(out, 0);  // both reserved words
    WriteU32(out, dataOffset);
    WriteU32(out, kInfoHeaderSize);
    WriteU32(out, static_cast<std::uint32_t>(picture.Width()));
    WriteU32(out, static_cast<std::uint32_t>(picture.Height()));  // positive: bottom-up
    WriteU16(out, 1);
    WriteU16(out, kBitsPerPixel);
    WriteU32(out, kNoCompression);
    WriteU32(out, imageSize);
    for (int i = 0; i < 4; ++i) WriteU32(out, 0);  // resolutions, colours used, colours important

    for (int y = picture.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.Width(); ++x) {
            // Red is in the word's lowest byte, but the file wants blue first. The top byte isn't
            // stored.
            const ColourValue c = picture.Pixel(x, y);
            out.push_back(static_cast<std::uint8_t>(c >> 16));  // blue
            out.push_back(static_cast<std::uint8_t>(c >> 8));   // green
            out.push_back(static_cast<std::uint8_t>(c));        // red
        }
        // Pads the row with zeros up to rowBytes: 1 byte for a width of 5, none for a width of 4.
        out.resize(out.size() + (rowBytes - 3 * static_cast<std::uint64_t>(picture.Width())), 0);
    }
    return out;
}
