/*
 * Tells a picture's format from its first bytes, and checks a header's width and height against
 * the limits, throwing the reason through FailDecoding.
 */
#include "formats/picture_decoder.h"
#include "formats/decoder_support.h"

#include <cstring>
#include <stdexcept>

TPictureFormat FormatOfHead(std::span<const std::uint8_t> head) {
    // The length is checked first, so a head shorter than the magic is no match and is never read
    // past its end.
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
    if (width > static_cast<std::uint64_t>(TPixelSurface::kMaxSide) || height > static_cast<std::uint64_t>(TPixelSurface::kMaxSide))
        FailDecoding(size + " exceeds the largest side, " + std::to_string(TPixelSurface::kMaxSide));
    // Both sides are bounded by now, so the product cannot wrap: 2^32 by 2^32 would come to 0 and
    // pass.
    if (width * height > limits.maxPixels)
        FailDecoding(size + " is more than the largest picture, " + std::to_string(limits.maxPixels) + " pixels");
}

