// Every way the program decodes a picture, over small files of each format
// (the fuzz targets' seeds): a file cut anywhere is either refused with a
// reason, or (cut only in what follows the last pixel) the very same picture.
// Nothing is ever made up for a missing byte.

#include "core/picture_decoder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TPixelSurface Decode(const TBytes& bytes, std::size_t size) {
    TMemorySource source(std::span(bytes.data(), size));
    const TPictureFormat format = FormatOfHead(std::span(bytes.data(), std::min<std::size_t>(size, 16)));
    if (format == TPictureFormat::Other) throw std::runtime_error("not a format decoded here");
    return DecodePictureFrom(source, format, {});
}

bool SamePixels(const TPixelSurface& a, const TPixelSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

TEST(PictureDecoders, AFileCutAnywhereIsRefusedOrTheSamePicture) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_SEEDS)) {
        const TBytes bytes = FileBytes(entry.path());
        const TPictureFormat format = FormatOfHead(std::span(bytes.data(), std::min<std::size_t>(bytes.size(), 16)));
        if (format == TPictureFormat::Other) continue;
        TPixelSurface whole(0, 0);
        try {
            whole = Decode(bytes, bytes.size());
        } catch (const std::runtime_error&) {
            continue;  // a seed that is refused whole (damaged on purpose)
        }
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        std::size_t refused = 0;
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            try {
                const TPixelSurface cut = Decode(bytes, size);
                EXPECT_TRUE(SamePixels(cut, whole)) << "cut to " << size << " of " << bytes.size() << " bytes";
            } catch (const std::runtime_error& e) {
                EXPECT_STRNE(e.what(), "") << size;
                ++refused;
            }
        }
        // Only closing marks may go missing: a PNG's last chunk, a GIF's last byte.
        EXPECT_GE(refused + 12, bytes.size());
    }
    EXPECT_GE(files, 10);  // bitmaps, PNGs, JPEGs and GIFs
}

// Every byte of a PNG is covered by its signature or a chunk's CRC: no
// damaged byte goes unnoticed, not even in the last chunk of pixel data.
TEST(PictureDecoders, APngWithAnyByteDamagedIsRefused) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_SEEDS)) {
        const TBytes bytes = FileBytes(entry.path());
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        ASSERT_NO_THROW(Decode(bytes, bytes.size()));
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            TBytes damaged = bytes;
            damaged[at] ^= 0x10;
            EXPECT_THROW(Decode(damaged, damaged.size()), std::runtime_error) << "byte " << at;
        }
    }
    EXPECT_GE(files, 5);
}

}  // namespace
