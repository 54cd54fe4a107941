// Windows bitmaps: palettes of 1, 4 and 8 bits, 16 bits (5-5-5 or bit
// fields), 24 bits, and 32 bits (B, G, R and an unused byte, or bit fields
// with or without alpha), decoded by the program itself a strip of rows at a
// time; 24 bits is the layout that it writes too (bitmap_codec.cpp).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/picture/over_white.h"
#include "formats/bitmap/bitmap_layout.h"
#include "formats/bitmap/bitmap_rows.h"
#include "formats/format_detail.h"
#include "formats/picture_formats.h"

namespace {

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

constexpr std::uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6;
// Info headers from this size on carry the red, green and blue masks
// themselves, and from the next the alpha mask; the largest known (version
// 5) is the last whose fields mean anything here.
constexpr std::uint32_t kMasksInHeader = 52, kAlphaInHeader = 56, kLargestInfoHeader = 124;
// The only info header of this size is OS/2's, where compression 3 is not
// bit fields but Huffman coding.
constexpr std::uint32_t kOs2InfoHeader = 64;

// The reason a bitmap of this compression and depth is not read.
std::string CompressionRefusal(std::uint32_t compression, std::uint16_t bits, std::uint32_t infoSize) {
    const std::string stated = "bitmap: compression " + std::to_string(compression);
    if (infoSize == kOs2InfoHeader && (compression == kBitFields || compression == kJpeg))
        return stated + " (OS/2 Huffman or run-length coding) is not supported";
    switch (compression) {
    case kRle8:
    case kRle4: return stated + ": RLE-compressed bitmaps are not supported, only uncompressed ones";
    case kBitFields:
    case kAlphaBitFields: return stated + " (bit fields) is for 16 and 32 bits, not " + std::to_string(bits);
    case kJpeg: return stated + ": a JPEG inside a bitmap is not supported";
    case kPng: return stated + ": a PNG inside a bitmap is not supported";
    default: return stated + " is not supported, only uncompressed bitmaps and bit fields";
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
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != kBitmapBitsPerPixel && bits != 32)
        Fail("bitmap: bit depth " + std::to_string(bits) + ", only 1, 4, 8, 16, 24 and 32 are supported");
    const bool bitFields = (compression == kBitFields || compression == kAlphaBitFields) && infoSize != kOs2InfoHeader;
    if (compression != kBitmapNoCompression && !(bitFields && (bits == 16 || bits == 32)))
        Fail(CompressionRefusal(compression, bits, infoSize));
    if (width <= 0 || height == 0 || height == INT32_MIN)
        Fail("bitmap: invalid size " + std::to_string(width) + " x " + std::to_string(height));

    const bool bottomUp = height > 0;
    const std::uint64_t rows = bottomUp ? height : -static_cast<std::int64_t>(height);
    CheckPictureSize(static_cast<std::uint64_t>(width), rows, limits);
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (dataOffset < kBitmapFileHeaderSize + infoSize)
        Fail("bitmap: pixel data offset " + std::to_string(dataOffset) + " lies inside the headers");
    // What lies between the info header and the pixels: the masks of bit
    // fields whose header has no room for them, then a palette of B, G, R
    // and an unused byte a colour, as many as the header says (0: all).
    const std::uint32_t maskBytes = !bitFields || infoSize >= kMasksInHeader ? 0 : compression == kAlphaBitFields ? 16 : 12;
    const std::uint64_t masksEnd = kBitmapFileHeaderSize + std::uint64_t{infoSize} + maskBytes;
    if (masksEnd > dataOffset)
        Fail("bitmap: its bit fields (" + std::to_string(maskBytes) + " bytes after the info header) run past the pixels at offset " +
             std::to_string(dataOffset));
    const bool indexed = bits <= 8;
    const std::uint32_t colours = !indexed ? 0 : ReadU32(file, 46) == 0 ? 1u << bits : ReadU32(file, 46);
    if (colours > 256) Fail("bitmap: a palette of " + std::to_string(colours) + " colours, more than a bitmap's 256");
    const std::uint64_t paletteEnd = masksEnd + 4ull * colours;
    if (paletteEnd > dataOffset)
        Fail("bitmap: bit depth " + std::to_string(bits) + " needs a palette of " + std::to_string(colours) +
             " colours before the pixels at offset " + std::to_string(dataOffset));
    // Checked before allocating: the file must hold every row that it claims.
    const std::uint64_t needed = static_cast<std::uint64_t>(dataOffset) + rowBytes * rows;
    const std::uint64_t fileSize = got + source.Remaining().value_or(UINT64_MAX - got);
    auto failTruncated = [&] {
        // A pipe's size is known only at its end.
        const std::string has = source.Remaining() ? "file has " + std::to_string(fileSize) : "the data ends before that";
        Fail("bitmap: truncated pixel data: " + std::to_string(width) + " x " + std::to_string(rows) + " at bit depth " +
             std::to_string(bits) + " needs " + std::to_string(needed) + " bytes, " + has);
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

    // The rest of the headers, up to the pixels. Every byte of it lies
    // before dataOffset, which the file was found to reach.
    std::uint64_t at = header.size();
    auto readBytes = [&](std::uint64_t count) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        if (count > 0 && source.Read(bytes.data(), bytes.size()) != bytes.size()) failChanged();
        at += count;
        return bytes;
    };
    const std::vector<std::uint8_t> laterInfo = readBytes(std::min(infoSize, kLargestInfoHeader) - kBitmapInfoHeaderSize);
    TBitmapPixels pixels;
    pixels.bits = bits;
    // A strip of about a megabyte at a time: few reads, and it stays in cache
    // while its rows are spread into the surface. It also carries what is
    // skipped before the pixels. A row longer than that is read in pieces
    // of it: a picture of one long row costs no more than its surface.
    constexpr std::uint64_t kStripBytes = 1u << 20;
    const std::uint64_t stripRows = std::clamp<std::uint64_t>(kStripBytes / rowBytes, 1, rows);
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(std::clamp<std::uint64_t>(stripRows * rowBytes, 4096, kStripBytes)));
    auto skipTo = [&](std::uint64_t offset) {
        while (at < offset) {
            const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(offset - at, strip.size()));
            if (source.Read(strip.data(), step) != step) failChanged();
            at += step;
        }
    };
    skipTo(kBitmapFileHeaderSize + std::uint64_t{infoSize});
    if (bitFields) {
        const std::vector<std::uint8_t> after = readBytes(maskBytes);
        const std::span<const std::uint8_t> fields = maskBytes > 0 ? std::span(after) : std::span(laterInfo);
        std::array<std::uint32_t, 4> masks{ReadU32(fields, 0), ReadU32(fields, 4), ReadU32(fields, 8), 0};
        if (fields.size() >= 16 && (compression == kAlphaBitFields || infoSize >= kAlphaInHeader)) masks[3] = ReadU32(fields, 12);
        pixels.masks = MasksOf(masks, bits);
        // The masks most writers state are the plain layout, read faster so.
        pixels.masked = masks != std::array<std::uint32_t, 4>{0x00FF0000, 0x0000FF00, 0x000000FF, 0} || bits != 32;
    } else if (bits == 16) {
        pixels.masked = true;
        pixels.masks = MasksOf(kBitmapMasks555, bits);
    }
    if (indexed) {
        const std::vector<std::uint8_t> entries = readBytes(4ull * colours);
        pixels.palette.assign(256, 0);
        for (std::uint32_t i = 0; i < colours; ++i)
            pixels.palette[i] = TPixelSurface::kOpaque | std::uint32_t{entries[4 * i + 2]} | std::uint32_t{entries[4 * i + 1]} << 8 |
                                std::uint32_t{entries[4 * i]} << 16;
    }
    skipTo(dataOffset);

    TPixelSurface picture = TPixelSurface::Unfilled(width, static_cast<int>(rows));
    ReportTotal(limits.progress, rows);
    bool anyAlpha = false;
    // A long row's pieces: whole pixels, and with fewer than 8 bits a pixel
    // whole bytes of them.
    const std::uint64_t piecePixels = bits >= 8 ? strip.size() / (bits / 8) : strip.size() * (8 / bits);
    for (std::uint64_t r = 0; r < rows && rowBytes > strip.size(); ++r) {
        const int y = static_cast<int>(bottomUp ? rows - 1 - r : r);
        std::uint32_t* out = picture.MutableRowWords(y);
        for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(width); x += piecePixels) {
            const std::uint64_t count = std::min(piecePixels, static_cast<std::uint64_t>(width) - x);
            const auto bytes = static_cast<std::size_t>((count * bits + 7) / 8);
            if (source.Read(strip.data(), bytes) != bytes) failChanged();
            anyAlpha |= SpreadBitmapRow(pixels, strip.data(), out + x, static_cast<int>(count));
        }
        const auto padding = static_cast<std::size_t>(rowBytes - (static_cast<std::uint64_t>(width) * bits + 7) / 8);
        if (source.Read(strip.data(), padding) != padding) failChanged();
        ReportDone(limits.progress, r + 1);
    }
    for (std::uint64_t r = 0; r < rows && rowBytes <= strip.size();) {
        const std::uint64_t count = std::min(stripRows, rows - r);
        const auto bytes = static_cast<std::size_t>(count * rowBytes);
        if (source.Read(strip.data(), bytes) != bytes) failChanged();
        for (std::uint64_t k = 0; k < count; ++k, ++r) {
            const int y = static_cast<int>(bottomUp ? rows - 1 - r : r);
            anyAlpha |= SpreadBitmapRow(pixels, strip.data() + k * rowBytes, picture.MutableRowWords(y), width);
        }
        ReportDone(limits.progress, r);
    }
    // Alpha laid over white, as every reader does. A bitmap whose alpha is
    // 0 throughout was written by a program that left the byte unused (many
    // do, whatever their masks say): it is opaque, not a white page.
    if (pixels.masked && !pixels.masks.alpha.Empty()) {
        for (int y = 0; y < picture.Height(); ++y) {
            std::uint32_t* row = picture.MutableRowWords(y);
            if (anyAlpha) CompositeRowOverWhite(row, width);
            else
                for (int x = 0; x < width; ++x) row[x] |= TPixelSurface::kOpaque;
        }
    }
    return picture;
}

extern const TPictureFormat kBitmapFormat{"bitmap", LooksLikeBitmap, DecodeBitmapStream, nullptr, "bmp"};
