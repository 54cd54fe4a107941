/*
 * Encodes small progressive JPEGs in memory with libjpeg, the number of scans set by a hand-made
 * scan script, and decodes them through the format that FormatOf finds. Files of 2, 10 and 64
 * scans must give a 32 x 16 picture, while one of 65 must throw a TUserError with the exact text
 * expected.
 */
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/user_error.h"
#include "formats/picture_formats.h"

namespace {

// A grey 32 x 16 progressive JPEG whose scans follow script: a DC scan
// (split in two by successive approximation when splitDc), then one scan
// for each AC coefficient from 1 to lastAc.
std::vector<std::uint8_t> ProgressiveJpeg(bool splitDc, int lastAc) {
    std::vector<jpeg_scan_info> script;
    // After the component count and index come Ss, Se, Ah and Al: with Al 1 this scan leaves out
    // the lowest bit of the DC values, and the next one (Ah 1, Al 0) sends it.
    script.push_back({1, {0}, 0, 0, 0, splitDc ? 1 : 0});
    if (splitDc) script.push_back({1, {0}, 0, 0, 1, 0});
    for (int k = 1; k <= lastAc; ++k) script.push_back({1, {0}, k, k, 0, 0});

    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &bytes, &size);
    cinfo.image_width = 32;
    cinfo.image_height = 16;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // Set after jpeg_set_defaults, which clears scan_info; libjpeg keeps only the pointer, so
    // script must live until compression finishes.
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(32);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < 32; ++x) row[x] = static_cast<JSAMPLE>((x * 8 + cinfo.next_scanline * 16) & 0xFF);
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&cinfo, &rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> file(bytes, bytes + size);
    // jpeg_mem_dest's buffer belongs to the caller, and jpeg_destroy_compress does not free it.
    std::free(bytes);
    return file;
}

TPixelSurface Decode(const std::vector<std::uint8_t>& file) {
    const TPictureFormat* format = FormatOf(file);
    EXPECT_TRUE(format && std::string(format->name) == "JPEG");
    TMemorySource source(file);
    return format->decode(source, {});
}

TEST(JpegScans, AProgressiveJpegOfUpTo64ScansIsRead) {
    for (const int scans : {2, 10, 64}) {
        // One DC scan plus scans - 1 AC scans: 64 needs lastAc 63, a block's last coefficient, so
        // going beyond it takes a split DC.
        const TPixelSurface picture = Decode(ProgressiveJpeg(false, scans - 1));
        EXPECT_EQ(picture.Width(), 32) << scans;
        EXPECT_EQ(picture.Height(), 16) << scans;
    }
}

TEST(JpegScans, OneScanMoreIsRefusedWithTheReason) {
    try {
        Decode(ProgressiveJpeg(true, 63));  // 65 scans
        FAIL() << "read";
    } catch (const TUserError& e) {
        EXPECT_EQ(std::string(e.what()), "a progressive JPEG of more than 64 scans, more than reading allows");
    }
}

}  // namespace
