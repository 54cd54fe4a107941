/*
 * Encodes a picture surface as the bytes of a 24-bit bitmap and decodes a bitmap held in memory.
 * Decoding wraps the bytes in a memory source and leaves the parsing to DecodeBitmapStream.
 * Encoding settles the file's size and refuses what cannot be written before it allocates, then
 * appends headers and rows to one vector in file order.
 */
#include "formats/bitmap/bitmap_codec.h"

#include <stdexcept>
#include <string>

#include "formats/bitmap/bitmap_layout.h"
#include "formats/byte_source.h"
#include "formats/format_detail.h"

namespace {

// Low byte first whatever the machine's byte order: 54 goes out as 36 00 00 00 in hex.
void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void WriteU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

TPixelSurface DecodeBitmap(std::span<const std::uint8_t> file, std::uint64_t maxPixels) {
    TMemorySource source(file);
    return DecodeBitmapStream(source, {.maxPixels = maxPixels});
}

// Computed in 64 bits so that EncodeBitmap can see a size past 4 GiB instead of a wrapped one. A 2
// x 2 picture has rows of 6 bytes padded to 8, so 54 + 16 = 70 bytes.
std::uint64_t BitmapFileSize(int width, int height) {
    return kBitmapFileHeaderSize + kBitmapInfoHeaderSize +
           BitmapRowBytes(static_cast<std::uint64_t>(width)) * static_cast<std::uint64_t>(height);
}

std::vector<std::uint8_t> EncodeBitmap(const TPixelSurface& picture) {
    const std::string size = std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
    if (picture.Width() == 0 || picture.Height() == 0)
        throw std::length_error("bitmap: cannot write an empty picture (" + size + ")");
    const std::uint64_t rowBytes = BitmapRowBytes(static_cast<std::uint64_t>(picture.Width()));
    const std::uint32_t dataOffset = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
    const std::uint64_t fileSize = BitmapFileSize(picture.Width(), picture.Height());
    if (fileSize > UINT32_MAX)
        throw std::length_error("bitmap: a " + size + " picture needs " + std::to_string(fileSize) +
                                " bytes, more than a bitmap file's size fields can hold");
    // Cannot lose bits: the check above bounds fileSize, and dataOffset + imageSize gives it back
    // exactly.
    const auto imageSize = static_cast<std::uint32_t>(fileSize - dataOffset);

    std::vector<std::uint8_t> out;
    out.reserve(dataOffset + imageSize);
    out.push_back('B');
    out.push_back('M');
    WriteU32(out, dataOffset + imageSize);
    WriteU32(out, 0);  // both reserved words
    WriteU32(out, dataOffset);
    WriteU32(out, kBitmapInfoHeaderSize);
    WriteU32(out, static_cast<std::uint32_t>(picture.Width()));
    WriteU32(out, static_cast<std::uint32_t>(picture.Height()));  // positive: bottom-up
    WriteU16(out, 1);
    WriteU16(out, kBitmapBitsPerPixel);
    WriteU32(out, kBitmapNoCompression);
    WriteU32(out, imageSize);
    for (int i = 0; i < 4; ++i) WriteU32(out, 0);  // resolutions, colours used, colours important

    // The last row goes first, to match the positive height in the header.
    for (int y = picture.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const ColourValue c = picture.Pixel(x, y);
            out.push_back(static_cast<std::uint8_t>(c >> 16));  // blue
            out.push_back(static_cast<std::uint8_t>(c >> 8));   // green
            out.push_back(static_cast<std::uint8_t>(c));        // red
        }
        // Pads the row with zeros to rowBytes: 2 for a width of 2, none for a width of 4.
        out.resize(out.size() + (rowBytes - 3 * static_cast<std::uint64_t>(picture.Width())), 0);
    }
    return out;
}
