// Uncompressed Windows bitmaps of 8 bits a pixel (a palette), 24 and 32,
// decoded by the program itself a strip of rows at a time; 24 bits is the
// layout that it writes too (bitmap_codec.cpp).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/bitmap_layout.h"
#include "formats/format_detail.h"
#include "formats/picture_formats.h"

namespace {

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// One stored row of B, G, R bytes into the surface's R, G, B, 0xFF words.
void SpreadRow(const std::uint8_t* __restrict bgr, std::uint32_t* __restrict out, int width) {
    for (int x = 0; x < width; ++x, bgr += 3)
        out[x] = TPixelSurface::kOpaque | static_cast<std::uint32_t>(bgr[0]) << 16 | static_cast<std::uint32_t>(bgr[1]) << 8 | bgr[2];
}

// The same from B, G, R and an unused byte a pixel.
void SpreadRow32(const std::uint8_t* __restrict bgrx, std::uint32_t* __restrict out, int width) {
    for (int x = 0; x < width; ++x, bgrx += 4)
        out[x] = TPixelSurface::kOpaque | static_cast<std::uint32_t>(bgrx[0]) << 16 | static_cast<std::uint32_t>(bgrx[1]) << 8 | bgrx[2];
}

// One row of 8-bit indices through the palette; an index beyond it refuses
// the picture.
void SpreadIndices(const std::uint8_t* indices, std::uint32_t* out, int width, const std::vector<std::uint32_t>& palette) {
    for (int x = 0; x < width; ++x) {
        if (indices[x] >= palette.size())
            Fail("bitmap: a pixel uses colour " + std::to_string(indices[x]) + " of a palette of " + std::to_string(palette.size()));
        out[x] = palette[indices[x]];
    }
}

bool LooksLikeBitmap(std::span<const std::uint8_t> head) { return head.size() >= 2 && head[0] == 'B' && head[1] == 'M'; }

}  // namespace

TPixelSurface DecodeBitmapStream(TByteSource& source, const TDecodeLimits& limits) {
    std::array<std::uint8_t, kBitmapFileHeaderSize + kBitmapInfoHeaderSize> header{};
    const std::size_t got = source.Read(header.data(), header.size());
    const std::span<const std::uint8_t> file(header.data(), got);
    if (!LooksLikeBitmap(file)) Fail("bitmap: signature is not \"BM\"");
    if (file.size() < kBitmapFileHeaderSize + 4) Fail("bitmap: truncated file header");
    const std::uint32_t dataOffset = ReadU32(file, 10);
    const std::uint32_t infoSize = ReadU32(file, kBitmapFileHeaderSize);
    if (infoSize < kBitmapInfoHeaderSize) Fail("bitmap: unsupported info header size " + std::to_string(infoSize));
    if (file.size() < kBitmapFileHeaderSize + kBitmapInfoHeaderSize) Fail("bitmap: truncated info header");

    const auto width = static_cast<std::int32_t>(ReadU32(file, 18));
    const auto height = static_cast<std::int32_t>(ReadU32(file, 22));
    const std::uint16_t planes = ReadU16(file, 26);
    const std::uint16_t bits = ReadU16(file, 28);
    const std::uint32_t compression = ReadU32(file, 30);

    if (planes != 1) Fail("bitmap: plane count " + std::to_string(planes) + ", expected 1");
    if (bits != 8 && bits != kBitmapBitsPerPixel && bits != 32)
        Fail("bitmap: bit depth " + std::to_string(bits) + ", only 8, 24 and 32 are supported");
    if (compression != kBitmapNoCompression)
        Fail("bitmap: compression " + std::to_string(compression) + ", only 0 (none) is supported");
    if (width <= 0 || height == 0 || height == INT32_MIN)
        Fail("bitmap: invalid size " + std::to_string(width) + " x " + std::to_string(height));

    const bool bottomUp = height > 0;
    const std::uint64_t rows = bottomUp ? height : -static_cast<std::int64_t>(height);
    CheckPictureSize(static_cast<std::uint64_t>(width), rows, limits.maxPixels);
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (dataOffset < kBitmapFileHeaderSize + infoSize)
        Fail("bitmap: pixel data offset " + std::to_string(dataOffset) + " lies inside the headers");
    // An 8-bit bitmap's palette lies between the info header and the pixels.
    const std::uint32_t colours = ReadU32(file, 46) == 0 ? 256 : ReadU32(file, 46);
    const std::uint64_t paletteEnd = kBitmapFileHeaderSize + std::uint64_t{infoSize} + 4ull * colours;
    if (bits == 8 && (colours > 256 || paletteEnd > dataOffset))
        Fail("bitmap: bit depth 8 needs a palette of " + std::to_string(colours) + " colours before the pixels at offset " +
             std::to_string(dataOffset));
    // Checked before allocating: the file must hold every row that it claims.
    const std::uint64_t needed = static_cast<std::uint64_t>(dataOffset) + rowBytes * rows;
    const std::uint64_t fileSize = got + source.Remaining().value_or(UINT64_MAX - got);
    auto failTruncated = [&] {
        Fail("bitmap: truncated pixel data: " + std::to_string(width) + " x " + std::to_string(rows) + " at bit depth " +
             std::to_string(bits) + " needs " +
             std::to_string(needed) + " bytes, file has " + std::to_string(fileSize));
    };
    if (needed > fileSize) failTruncated();
    // The size was known and enough: a read that comes up short means the
    // file shrank meanwhile.
    auto failChanged = [&] {
        if (!source.Remaining()) failTruncated();
        Fail("bitmap: the file changed while it was read (it became shorter than " + std::to_string(fileSize) + " bytes)");
    };
    // The width and height are checked against the size fields that state
    // them again: one of them wrong would read every row sheared.
    const std::uint32_t fileSizeField = ReadU32(file, 2), imageSizeField = ReadU32(file, 34);
    const std::uint64_t imageBytes = rowBytes * rows;
    auto failSizes = [&](const char* field, std::uint64_t value) {
        Fail("bitmap: " + std::string(field) + " " + std::to_string(value) + " disagrees with its " + std::to_string(width) +
             " x " + std::to_string(rows) + " pixels (" + std::to_string(imageBytes) + " bytes of rows)");
    };
    if (imageSizeField != 0 && imageSizeField != imageBytes) failSizes("image size", imageSizeField);
    // The file's size field is often loose (0, or stale after a header was
    // grown); it counts against the width and height only where it is the
    // file's very size, the rows end the file (a 40-byte header keeps no
    // colour profile after them), and more than padding is left over.
    if (infoSize == kBitmapInfoHeaderSize && fileSizeField == fileSize && fileSize >= needed + 4)
        failSizes("file size", fileSizeField);

    // A strip of about a megabyte at a time: few reads, and it stays in cache
    // while its rows are spread into the surface.
    const std::uint64_t stripRows = std::clamp<std::uint64_t>((1u << 20) / rowBytes, 1, rows);
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(std::max<std::uint64_t>(stripRows * rowBytes, 4096)));
    // An 8-bit bitmap's palette follows the info header: B, G, R and an
    // unused byte a colour, as many as the header says (0: 256).
    std::vector<std::uint32_t> palette;
    std::uint64_t skip = dataOffset - header.size();
    if (bits == 8) {
        const auto before = static_cast<std::size_t>(paletteEnd - header.size());  // the palette and what precedes it
        std::vector<std::uint8_t> bytes(before);
        if (source.Read(bytes.data(), before) != before) failChanged();
        skip -= before;
        const std::uint8_t* entry = bytes.data() + (before - 4ull * colours);
        for (std::uint32_t i = 0; i < colours; ++i, entry += 4)
            palette.push_back(TPixelSurface::kOpaque | std::uint32_t{entry[2]} | std::uint32_t{entry[1]} << 8 |
                              std::uint32_t{entry[0]} << 16);
    }
    while (skip > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(skip, strip.size()));
        if (source.Read(strip.data(), step) != step) failChanged();
        skip -= step;
    }
    TPixelSurface picture = TPixelSurface::Unfilled(width, static_cast<int>(rows));
    ReportTotal(limits.progress, rows);
    for (std::uint64_t r = 0; r < rows;) {
        const std::uint64_t count = std::min(stripRows, rows - r);
        const auto bytes = static_cast<std::size_t>(count * rowBytes);
        if (source.Read(strip.data(), bytes) != bytes) failChanged();
        for (std::uint64_t k = 0; k < count; ++k, ++r) {
            const int y = static_cast<int>(bottomUp ? rows - 1 - r : r);
            const std::uint8_t* in = strip.data() + k * rowBytes;
            std::uint32_t* out = picture.MutableRowWords(y);
            if (bits == 24) SpreadRow(in, out, width);
            else if (bits == 32) SpreadRow32(in, out, width);
            else SpreadIndices(in, out, width, palette);
        }
        ReportDone(limits.progress, r);
    }
    return picture;
}

extern const TPictureFormat kBitmapFormat{"bitmap", LooksLikeBitmap, DecodeBitmapStream, nullptr, "bmp"};
