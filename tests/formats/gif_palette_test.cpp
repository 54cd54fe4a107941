// A GIF's pixels are indices into its image's colour table (the local one
// when the image has one, else the global one): an index beyond that table
// is damage and refuses the picture, wherever the pixel lies; it is never
// made white or taken from the other table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/formats/gif_blocks.h"
#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"
#include "formats/picture_formats.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr int kWidth = 6, kHeight = 2;

// A global table: black, white, then (16 i, 0x20, 0x30) for entry i.
TBytes GlobalTable(int entries) {
    TBytes table;
    for (int i = 0; i < entries; ++i) {
        if (i < 2) table.insert(table.end(), 3, static_cast<std::uint8_t>(i * 255));
        else table.insert(table.end(), {static_cast<std::uint8_t>(16 * i), 0x20, 0x30});
    }
    return table;
}

// A local table of other colours: (0x40, 0x50, i) for entry i.
TBytes LocalTable(int entries) {
    TBytes table;
    for (int i = 0; i < entries; ++i) table.insert(table.end(), {0x40, 0x50, static_cast<std::uint8_t>(i)});
    return table;
}

// The size field of a table's flags: 2^(n + 1) entries.
std::uint8_t SizeBits(int entries) {
    std::uint8_t bits = 0;
    while ((2 << bits) < entries) ++bits;
    return bits;
}

void Put16(TBytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A kWidth x kHeight GIF of indices, with a global table, a local table, or
// both (0 entries: none), and maybe a transparent index. Its LZW data is
// literal 9-bit codes (code size 8), cleared before the table would widen
// them.
TBytes Gif(int globalEntries, int localEntries, const std::vector<int>& indices, int transparent = -1) {
    TBytes gif{'G', 'I', 'F', '8', '9', 'a'};
    Put16(gif, kWidth);
    Put16(gif, kHeight);
    gif.insert(gif.end(), {static_cast<std::uint8_t>(globalEntries ? 0x80 | SizeBits(globalEntries) : 0), 0, 0});
    const TBytes global = GlobalTable(globalEntries);
    gif.insert(gif.end(), global.begin(), global.end());
    if (transparent >= 0) gif.insert(gif.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(transparent), 0});
    gif.push_back(',');
    Put16(gif, 0);
    Put16(gif, 0);
    Put16(gif, kWidth);
    Put16(gif, kHeight);
    gif.push_back(static_cast<std::uint8_t>(localEntries ? 0x80 | SizeBits(localEntries) : 0));
    const TBytes local = LocalTable(localEntries);
    gif.insert(gif.end(), local.begin(), local.end());
    gif.push_back(8);
    TBytes data;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<std::uint8_t>(bits));
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 100 == 0) put(256);
        put(indices[i]);
    }
    put(257);
    if (count > 0) data.push_back(static_cast<std::uint8_t>(bits));
    EndGif(gif, data);
    return gif;
}

// Indices that use every entry of a table of 4, then index last at the
// last pixel.
std::vector<int> Indices(int last) { return {0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, last}; }

TPixelSurface Decode(const TBytes& gif) {
    const TPictureFormat* format = FormatOf(std::span(gif.data(), std::min(gif.size(), kFormatHeadBytes)));
    EXPECT_TRUE(format && std::string(format->name) == "GIF");
    TMemorySource source(gif);
    return format->decode(source, {});
}

TEST(GifPalette, AnIndexBeyondTheImagesTableIsRefused) {
    struct Case {
        const char* name;
        int globalEntries, localEntries, last, transparent;
        std::optional<ColourValue> lastColour;  // none: refused
    };
    const Case cases[] = {
        {"global table of 4, every index in it", 4, 0, 3, -1, 0x00302030},
        {"global table of 4, index 4", 4, 0, 4, -1, std::nullopt},
        {"global table of 4, index 255", 4, 0, 255, -1, std::nullopt},
        {"global table of 2, index 2", 2, 0, 2, -1, std::nullopt},
        {"local table of 4, no global, every index in it", 0, 4, 0, -1, 0x00005040},
        {"local table of 4, no global, index 4", 0, 4, 4, -1, std::nullopt},
        {"local table of 2 within a global of 256, index 2", 256, 2, 2, -1, std::nullopt},
        {"local table of 4 beside a global of 2, index 3", 2, 4, 3, -1, 0x00035040},
        {"local table of 4 beside a global of 256, index 4", 256, 4, 4, -1, std::nullopt},
        // A transparent pixel shows the white beneath it, whatever its index.
        {"global table of 4, transparent index 7", 4, 0, 7, 7, kWhite},
        {"global table of 4, transparent index 7, index 6", 4, 0, 6, 7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes gif = Gif(c.globalEntries, c.localEntries, Indices(c.last), c.transparent);
        try {
            const TPixelSurface picture = Decode(gif);
            ASSERT_TRUE(c.lastColour.has_value()) << "decoded, the last pixel " << std::hex << picture.Pixel(kWidth - 1, kHeight - 1);
            EXPECT_EQ(picture.Pixel(kWidth - 1, kHeight - 1), *c.lastColour);
        } catch (const TUserError& e) {
            EXPECT_FALSE(c.lastColour.has_value()) << e.what();
            EXPECT_STREQ(e.what(), "the GIF data is damaged (a colour beyond its palette)");
        }
    }
}

}  // namespace
