/*
 * Recognises a picture's format from its first bytes, refuses sizes that cannot be held, and
 * flattens transparent pixels onto white. A refused size ends in FailDecoding, which throws, so
 * each size check can rely on the ones before it.
 */
#include "core/picture_decoder.h"

#include <cstring>
#include <stdexcept>

TPictureFormat FormatOfHead(std::span<const std::uint8_t> head) {
    // The length is compared first, so that memcmp never reads past a short head; an empty head
    // matches nothing and gives Other.
    auto startsWith = [head](const char* magic, std::size_t size) {
        return head.size() >= size && std::memcmp(head.data(), magic, size) == 0;
    };
    if (startsWith("BM", 2)) return TPictureFormat::Bitmap;
    if (startsWith("\x89PNG\r\n\x1a\n", 8)) return TPictureFormat::Png;
    if (startsWith("\xff\xd8\xff", 3)) return TPictureFormat::Jpeg;
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) return TPictureFormat::Gif;
    return TPictureFormat::Other;
}

void FailDecoding(const std::string& reason) { throw std::runtime_error(reason); }

void CheckPictureSize(std::uint64_t width, std::uint64_t height, const TDecodeLimits& limits) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0) FailDecoding("the picture has no pixels (" + size + ")");
    // Checked before the product below, which unbounded sides could wrap round: 2^32 x 2^32 is 0
    // in 64 bits.
    if (width > static_cast<std::uint64_t>(TPixelSurface::kMaxSide) || height > static_cast<std::uint64_t>(TPixelSurface::kMaxSide))
        FailDecoding(size + " exceeds the largest side, " + std::to_string(TPixelSurface::kMaxSide));
    if (width * height > limits.maxPixels)
        FailDecoding(size + " is more than the largest picture, " + std::to_string(limits.maxPixels) + " pixels");
}

void CompositeRowOverWhite(std::uint32_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t w = row[x];
        const std::uint32_t a = w >> 24;
        if (a == 255) continue;
        // Alpha is the top byte, blue bits 16 to 23, red the lowest byte: 0x80FF0000 is
        // half-transparent blue.
        const std::uint32_t r = OverWhite(w & 0xFF, a), g = OverWhite(w >> 8 & 0xFF, a), b = OverWhite(w >> 16 & 0xFF, a);
        row[x] = TPixelSurface::kOpaque | b << 16 | g << 8 | r;
    }
}
