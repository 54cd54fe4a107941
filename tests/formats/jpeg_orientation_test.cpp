// A JPEG shows as its EXIF orientation says, for each of the eight and for
// even and odd widths and heights: the picture is compared with the stored
// one moved as EXIF defines each orientation, every pixel of it.

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/pixel_surface.h"
#include "formats/picture_formats.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Black (true) or white pixels, row by row.
struct TMarks {
    int width = 0, height = 0;
    std::vector<bool> black;
    bool At(int x, int y) const { return black[static_cast<std::size_t>(y) * width + x]; }
};

TMarks RandomMarks(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    TMarks marks{width, height, {}};
    for (int i = 0; i < width * height; ++i) marks.black.push_back(random() & 1);
    return marks;
}

// A grey JPEG of marks at quality 100: every sample decodes within a few
// levels of 0 or 255.
TBytes GreyJpeg(const TMarks& marks) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &bytes, &size);
    cinfo.image_width = static_cast<JDIMENSION>(marks.width);
    cinfo.image_height = static_cast<JDIMENSION>(marks.height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(marks.width));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < marks.width; ++x) row[static_cast<std::size_t>(x)] = marks.At(x, static_cast<int>(cinfo.next_scanline)) ? 0 : 255;
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&cinfo, &rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    TBytes file(bytes, bytes + size);
    std::free(bytes);
    return file;
}

// jpeg with an APP1 EXIF segment right after its start of image: a TIFF
// header in the byte order given and one IFD of two entries, the picture's
// width and then the orientation.
TBytes WithOrientation(TBytes jpeg, int orientation, bool bigEndian, int width) {
    TBytes tiff;
    auto put16 = [&tiff, bigEndian](int v) {
        const auto hi = static_cast<std::uint8_t>(v >> 8), lo = static_cast<std::uint8_t>(v);
        tiff.insert(tiff.end(), bigEndian ? std::initializer_list<std::uint8_t>{hi, lo} : std::initializer_list<std::uint8_t>{lo, hi});
    };
    auto put32 = [&put16, bigEndian](std::uint32_t v) {
        put16(static_cast<int>(bigEndian ? v >> 16 : v & 0xFFFF));
        put16(static_cast<int>(bigEndian ? v & 0xFFFF : v >> 16));
    };
    tiff.insert(tiff.end(), bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M'} : std::initializer_list<std::uint8_t>{'I', 'I'});
    put16(42);
    put32(8);  // the first IFD follows the header
    put16(2);
    for (const auto& [tag, value] : {std::pair{0x0100, width}, std::pair{0x0112, orientation}}) {
        put16(tag);
        put16(3);  // a short
        put32(1);
        put16(value);  // a short sits at the start of its four bytes
        put16(0);
    }
    put32(0);  // no next IFD
    TBytes app1{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    const std::size_t length = app1.size() - 2;
    app1[2] = static_cast<std::uint8_t>(length >> 8), app1[3] = static_cast<std::uint8_t>(length);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// Where the stored pixel (x, y) of a w x h picture shows, by EXIF's own
// words for each orientation: which side the stored top row lies along,
// and which the stored left column.
struct TShown {
    int x, y;
};
TShown Shown(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
    case 1: return {x, y};                  // top row at the top, left column on the left
    case 2: return {w - 1 - x, y};          // top row at the top, left column on the right
    case 3: return {w - 1 - x, h - 1 - y};  // top row at the bottom, left column on the right
    case 4: return {x, h - 1 - y};          // top row at the bottom, left column on the left
    case 5: return {y, x};                  // top row on the left, left column at the top
    case 6: return {h - 1 - y, x};          // top row on the right, left column at the top
    case 7: return {h - 1 - y, w - 1 - x};  // top row on the right, left column at the bottom
    default: return {y, w - 1 - x};         // 8: top row on the left, left column at the bottom
    }
}

TPixelSurface Decode(const TBytes& jpeg) {
    const TPictureFormat* format = FormatOf(std::span(jpeg.data(), std::min(jpeg.size(), kFormatHeadBytes)));
    EXPECT_TRUE(format && std::string(format->name) == "JPEG");
    TMemorySource source(jpeg);
    return format->decode(source, {});
}

TEST(JpegOrientation, EachOfTheEightShowsThePictureMovedAsExifSays) {
    // Even and odd widths and heights, each more than one 8 x 8 block.
    const std::pair<int, int> sizes[] = {{18, 12}, {19, 12}, {18, 13}, {19, 13}};
    for (const auto& [w, h] : sizes) {
        const TMarks marks = RandomMarks(w, h, static_cast<unsigned>(w * 100 + h));
        const TBytes jpeg = GreyJpeg(marks);
        for (int orientation = 1; orientation <= 8; ++orientation)
            for (const bool bigEndian : {true, false}) {
                SCOPED_TRACE(testing::Message() << w << " x " << h << ", orientation " << orientation << (bigEndian ? ", MM" : ", II"));
                const TPixelSurface shown = Decode(WithOrientation(jpeg, orientation, bigEndian, w));
                const bool turned = orientation >= 5;
                ASSERT_EQ(shown.Width(), turned ? h : w);
                ASSERT_EQ(shown.Height(), turned ? w : h);
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const TShown at = Shown(orientation, x, y, w, h);
                        const bool black = (shown.Pixel(at.x, at.y) & 0xFF) < 128;
                        if (black != marks.At(x, y) && ++wrong <= 3)
                            ADD_FAILURE() << "stored (" << x << ", " << y << ") shows at (" << at.x << ", " << at.y << ") as "
                                          << (black ? "black" : "white");
                    }
                EXPECT_EQ(wrong, 0);
            }
    }
}

}  // namespace
