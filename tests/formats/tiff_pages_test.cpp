// TIFF pages as other programs write them, made in the test: libtiff's
// tools (ppm2tiff, tiffcp, tiffcrop, tiff2bw, raw2tiff, tiffset) and, for
// what they cannot make (palettes, alpha, CMYK, thumbnails), libtiff itself.
// Each page is checked pixel for pixel against the picture it was made from
// (JPEG, being lossy, against libtiff's own RGBA reader); pages are walked
// in order with thumbnails skipped; damage is refused with its reason and
// page number.

#include "formats/tiff/tiff_pages.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/user_error.h"
#include "formats/picture_formats.h"
#include "tests/support/libtiff_open.h"

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

// A picture as the test knows it: 0x00BBGGRR colours, row by row.
struct TPicture {
    int width = 0, height = 0;
    std::vector<ColourValue> colours;
    ColourValue At(int x, int y) const { return colours[static_cast<std::size_t>(y) * width + x]; }
};

ColourValue Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return b << 16 | g << 8 | r; }
std::uint32_t Red(ColourValue c) { return c & 0xFF; }
std::uint32_t Green(ColourValue c) { return c >> 8 & 0xFF; }
std::uint32_t Blue(ColourValue c) { return c >> 16 & 0xFF; }

enum class TKind { kRgb, kGrey, kBilevel };

// Repeatable noise of odd sides, so that strips and 16 x 16 tiles end part
// way: colours, greys, or black and white.
TPicture Noise(TKind kind, unsigned seed, int width = 37, int height = 23) {
    std::mt19937 random(seed);
    TPicture p{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        const std::uint32_t v = random();
        if (kind == TKind::kRgb) p.colours.push_back(v & 0xFFFFFF);
        else if (kind == TKind::kGrey) p.colours.push_back((v & 0xFF) * 0x010101u);
        else p.colours.push_back(v & 1 ? kBlack : kWhite);
    }
    return p;
}

TBytes FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The picture as a PPM, PGM (its red) or PBM (black is 1): ppm2tiff's input.
void WriteNetpbm(const fs::path& path, const TPicture& p, TKind kind) {
    const char* magic = kind == TKind::kRgb ? "P6" : kind == TKind::kGrey ? "P5" : "P4";
    std::string head = std::string(magic) + "\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
    if (kind != TKind::kBilevel) head += "255\n";
    TBytes bytes(head.begin(), head.end());
    for (int y = 0; y < p.height; ++y) {
        if (kind == TKind::kBilevel) {
            TBytes row(static_cast<std::size_t>((p.width + 7) / 8), 0);
            for (int x = 0; x < p.width; ++x)
                if (p.At(x, y) == kBlack) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            bytes.insert(bytes.end(), row.begin(), row.end());
            continue;
        }
        for (int x = 0; x < p.width; ++x) {
            bytes.push_back(static_cast<std::uint8_t>(Red(p.At(x, y))));
            if (kind == TKind::kRgb) {
                bytes.push_back(static_cast<std::uint8_t>(Green(p.At(x, y))));
                bytes.push_back(static_cast<std::uint8_t>(Blue(p.At(x, y))));
            }
        }
    }
    WriteBytes(path, bytes);
}

// A TIFF written by libtiff itself, a row of samples at a time: tags sets
// what the page is, row(y, plane) gives its samples (plane 0 only for
// contiguous samples).
void WriteWithLibtiff(const fs::path& path, int width, int height, const std::function<void(TIFF*)>& tags,
                      const std::function<TBytes(int y, int plane)>& row, int planes = 1) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, planes > 1 ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    tags(tiff);
    for (int plane = 0; plane < planes; ++plane)
        for (int y = 0; y < height; ++y) {
            TBytes samples = row(y, plane);
            ASSERT_EQ(TIFFWriteScanline(tiff, samples.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)), 1);
        }
    TIFFClose(tiff);
}

// Words of 16-bit samples in the machine's order, as libtiff takes them.
void Push16(TBytes& bytes, std::uint16_t v) {
    std::uint8_t two[2];
    std::memcpy(two, &v, 2);
    bytes.insert(bytes.end(), two, two + 2);
}

// A 16-bit sample as 8 bits, as every reader of the program rounds it (as
// Qt's did): v / 257 to the nearest, but for 128 values that lie just below
// a half and round up.
std::uint32_t Nearest8(std::uint32_t v16) { return (v16 + 128 - (v16 >> 8)) >> 8; }

// A temporary folder of the test's own.
class TiffPagesTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) / ("tiff_pages_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path In(const std::string& name) const { return dir_ / name; }

    // Runs a shell command in the folder; the test fails if it does.
    bool Run(const std::string& command) const {
        const std::string line = "cd '" + dir_.string() + "' && " + command + " >/dev/null 2>&1";
        const int status = std::system(line.c_str());
        EXPECT_EQ(status, 0) << command;
        return status == 0;
    }

    fs::path dir_;
};

// The file through the picture format row (its first page), read at offsets
// from a descriptor as the program reads files.
TPixelSurface DecodeFile(const fs::path& path, std::uint64_t maxPixels = UINT64_MAX) {
    const TBytes bytes = FileBytes(path);
    const TPictureFormat* format = FormatOf(std::span(bytes.data(), std::min(bytes.size(), kFormatHeadBytes)));
    if (!format || std::string(format->name) != "TIFF") throw TUserError("not told as a TIFF");
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor < 0) throw TUserError("cannot open");
    struct TClose {
        int descriptor;
        ~TClose() { ::close(descriptor); }
    } close{descriptor};
    TFileSource source(descriptor, bytes.size());
    return format->decode(source, {.maxPixels = maxPixels});
}

// Every pixel of a decoded page against the expected picture, at most
// tolerance apart in each channel; says where the first differs.
::testing::AssertionResult SamePicture(const TPixelSurface& got, const TPicture& want, std::uint32_t tolerance = 0) {
    if (got.Width() != want.width || got.Height() != want.height)
        return ::testing::AssertionFailure() << got.Width() << " x " << got.Height() << " instead of " << want.width << " x " << want.height;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const ColourValue g = got.Pixel(x, y), w = want.At(x, y);
            const auto apart = [](std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; };
            if (apart(Red(g), Red(w)) > tolerance || apart(Green(g), Green(w)) > tolerance || apart(Blue(g), Blue(w)) > tolerance)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << g << " instead of " << w;
        }
    return ::testing::AssertionSuccess();
}

// The page as libtiff's own RGBA reader makes it: the second reader for
// what is lossy (JPEG) and cannot be checked against its source.
TPicture AsLibtiffReadsIt(const fs::path& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return {};
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    TPicture p{static_cast<int>(width), static_cast<int>(height), {}};
    if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
        for (const std::uint32_t abgr : raster) p.colours.push_back(abgr & 0xFFFFFF);
    TIFFClose(tiff);
    return p;
}

// One way a page gets written: from which picture, by which commands
// (source.tif is ppm2tiff's TIFF of that picture), and how exactly it must
// come back.
struct TWriterCase {
    const char* name;
    TKind kind;
    const char* commands;  // leave out.tif
    bool lossy = false;    // compared with libtiff's RGBA reader, not the source
};

const TWriterCase kWriterCases[] = {
    {"rgb ppm2tiff", TKind::kRgb, "cp source.tif out.tif"},
    {"rgb none", TKind::kRgb, "tiffcp -c none source.tif out.tif"},
    {"rgb packbits", TKind::kRgb, "tiffcp -c packbits source.tif out.tif"},
    {"rgb lzw", TKind::kRgb, "tiffcp -c lzw source.tif out.tif"},
    {"rgb lzw predictor", TKind::kRgb, "tiffcp -c lzw:2 source.tif out.tif"},
    {"rgb deflate", TKind::kRgb, "tiffcp -c zip source.tif out.tif"},
    {"rgb deflate predictor, strips of 5 rows", TKind::kRgb, "tiffcp -c zip:2 -r 5 source.tif out.tif"},
    {"rgb lzw tiles", TKind::kRgb, "tiffcp -c lzw -t -w 16 -l 16 source.tif out.tif"},
    {"rgb separate planes", TKind::kRgb, "tiffcp -c lzw -p separate source.tif out.tif"},
    {"rgb separate planes, tiles", TKind::kRgb, "tiffcp -c zip -p separate -t -w 16 -l 16 source.tif out.tif"},
    {"rgb tiffcrop", TKind::kRgb, "tiffcrop -c lzw source.tif out.tif"},
    {"rgb raw2tiff", TKind::kRgb, "raw2tiff -w 37 -l 23 -b 3 -d byte -p rgb -c lzw source.raw out.tif"},
    {"rgb jpeg ycbcr", TKind::kRgb, "tiffcp -c jpeg:90 source.tif out.tif", true},
    {"rgb jpeg ycbcr tiles", TKind::kRgb, "tiffcp -c jpeg:90 -t -w 16 -l 16 source.tif out.tif", true},
    {"rgb jpeg rgb", TKind::kRgb, "tiffcp -c jpeg:r:90 source.tif out.tif", true},
    {"grey ppm2tiff", TKind::kGrey, "cp source.tif out.tif"},
    {"grey lzw", TKind::kGrey, "tiffcp -c lzw source.tif out.tif"},
    {"grey deflate tiles", TKind::kGrey, "tiffcp -c zip -t -w 16 -l 16 source.tif out.tif"},
    {"grey jpeg", TKind::kGrey, "tiffcp -c jpeg:90 source.tif out.tif", true},
    {"grey tiff2bw", TKind::kGrey, "tiff2bw -R 100 -G 0 -B 0 -c lzw grey_rgb.tif out.tif"},
    {"grey raw2tiff", TKind::kGrey, "raw2tiff -w 37 -l 23 -b 1 -d byte -p minisblack source.raw out.tif"},
    {"bilevel ppm2tiff", TKind::kBilevel, "cp source.tif out.tif"},
    {"bilevel none", TKind::kBilevel, "tiffcp -c none source.tif out.tif"},
    {"bilevel lzw", TKind::kBilevel, "tiffcp -c lzw source.tif out.tif"},
    {"bilevel g3", TKind::kBilevel, "tiffcp -c g3 source.tif out.tif"},
    {"bilevel g3 2d", TKind::kBilevel, "tiffcp -c g3:2d source.tif out.tif"},
    {"bilevel g4", TKind::kBilevel, "tiffcp -c g4 source.tif out.tif"},
    {"bilevel g4 tiles", TKind::kBilevel, "tiffcp -c g4 -t -w 16 -l 16 source.tif out.tif"},
    {"bilevel g4 fill order 2", TKind::kBilevel, "tiffcp -c g4 -f lsb2msb source.tif out.tif"},
};

TEST_F(TiffPagesTest, ReadsEachWritersPagesExactly) {
    for (const TWriterCase& c : kWriterCases) {
        SCOPED_TRACE(c.name);
        const TPicture picture = Noise(c.kind, 7);
        const char* suffix = c.kind == TKind::kRgb ? "source.ppm" : c.kind == TKind::kGrey ? "source.pgm" : "source.pbm";
        WriteNetpbm(In(suffix), picture, c.kind);
        // The same samples raw, for raw2tiff; the grey as RGB, for tiff2bw.
        TBytes raw;
        for (const ColourValue colour : picture.colours) {
            raw.push_back(static_cast<std::uint8_t>(Red(colour)));
            if (c.kind == TKind::kRgb) {
                raw.push_back(static_cast<std::uint8_t>(Green(colour)));
                raw.push_back(static_cast<std::uint8_t>(Blue(colour)));
            }
        }
        WriteBytes(In("source.raw"), raw);
        WriteNetpbm(In("grey.ppm"), picture, TKind::kRgb);
        if (!Run(std::string("ppm2tiff ") + suffix + " source.tif && ppm2tiff grey.ppm grey_rgb.tif && " + c.commands)) continue;
        const TPicture want = c.lossy ? AsLibtiffReadsIt(In("out.tif")) : picture;
        try {
            EXPECT_TRUE(SamePicture(DecodeFile(In("out.tif")), want));
        } catch (const TUserError& e) {
            ADD_FAILURE() << e.what();
        }
        fs::remove(In("out.tif"));
    }
}

// What one pixel of a page written with libtiff holds: its samples, and the
// colour it must come back as.
struct TPixel {
    std::vector<std::uint32_t> samples;
    ColourValue colour;
};

std::uint32_t OverWhiteByHand(std::uint32_t v, std::uint32_t a) { return (v * a + 255 * (255 - a) + 127) / 255; }

// A 16-bit palette of 16 colours, and one whose values are 8-bit (as old
// writers wrote them).
std::vector<std::uint16_t> MapOf(unsigned seed, bool eightBit, std::size_t size) {
    std::mt19937 random(seed);
    std::vector<std::uint16_t> map;
    for (std::size_t k = 0; k < size; ++k) map.push_back(static_cast<std::uint16_t>(eightBit ? random() & 0xFF : random() & 0xFFFF));
    return map;
}

// A page that libtiff writes but libtiff's tools cannot make from a
// picture: its tags, and each pixel's samples and colour.
struct TLibtiffCase {
    const char* name;
    int bits, samples;
    std::uint16_t photometric;
    int alpha;  // 0: none; else the ExtraSamples type of the last sample
    std::function<TPixel(std::mt19937&)> pixel;
    std::function<void(TIFF*)> more = {};
};

const auto kRed = MapOf(1, false, 16), kGreen = MapOf(2, false, 16), kBlue = MapOf(3, false, 16);
const auto kRed8 = MapOf(4, true, 256), kGreen8 = MapOf(5, true, 256), kBlue8 = MapOf(6, true, 256);
// A 256-entry map with the 16-bit colours first (libtiff wants 1 << bits).
std::vector<std::uint16_t> Padded(std::vector<std::uint16_t> map, std::size_t size) {
    map.resize(size, 0);
    return map;
}

const TLibtiffCase kLibtiffCases[] = {
    {"bilevel min-is-black", 1, 1, PHOTOMETRIC_MINISBLACK, 0,
     [](std::mt19937& r) { const std::uint32_t v = r() & 1; return TPixel{{v}, v ? kWhite : kBlack}; }},
    {"bilevel min-is-white", 1, 1, PHOTOMETRIC_MINISWHITE, 0,
     [](std::mt19937& r) { const std::uint32_t v = r() & 1; return TPixel{{v}, v ? kBlack : kWhite}; }},
    {"2-bit grey", 2, 1, PHOTOMETRIC_MINISBLACK, 0,
     [](std::mt19937& r) { const std::uint32_t v = r() & 3; return TPixel{{v}, v * 85 * 0x010101u}; }},
    {"4-bit grey min-is-white", 4, 1, PHOTOMETRIC_MINISWHITE, 0,
     [](std::mt19937& r) { const std::uint32_t v = r() & 15; return TPixel{{v}, (255 - v * 17) * 0x010101u}; }},
    {"8-bit grey min-is-white", 8, 1, PHOTOMETRIC_MINISWHITE, 0,
     [](std::mt19937& r) { const std::uint32_t v = r() & 255; return TPixel{{v}, (255 - v) * 0x010101u}; }},
    {"16-bit grey", 16, 1, PHOTOMETRIC_MINISBLACK, 0,
     [](std::mt19937& r) { const std::uint32_t v = r() & 0xFFFF; return TPixel{{v}, Nearest8(v) * 0x010101u}; }},
    {"8-bit grey and unassociated alpha", 8, 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA,
     [](std::mt19937& r) {
         const std::uint32_t v = r() & 255, a = r() & 255, g = OverWhiteByHand(v, a);
         return TPixel{{v, a}, g * 0x010101u};
     }},
    {"4-bit palette, 16-bit colour map", 4, 1, PHOTOMETRIC_PALETTE, 0,
     [](std::mt19937& r) {
         const std::uint32_t i = r() & 15;
         return TPixel{{i}, Rgb(Nearest8(kRed[i]), Nearest8(kGreen[i]), Nearest8(kBlue[i]))};
     },
     [](TIFF* t) { TIFFSetField(t, TIFFTAG_COLORMAP, kRed.data(), kGreen.data(), kBlue.data()); }},
    {"8-bit palette, 16-bit colour map", 8, 1, PHOTOMETRIC_PALETTE, 0,
     [](std::mt19937& r) {
         const std::uint32_t i = r() & 15;
         return TPixel{{i}, Rgb(Nearest8(kRed[i]), Nearest8(kGreen[i]), Nearest8(kBlue[i]))};
     },
     [](TIFF* t) {
         static const auto red = Padded(kRed, 256), green = Padded(kGreen, 256), blue = Padded(kBlue, 256);
         TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
     }},
    {"8-bit palette, 8-bit colour map", 8, 1, PHOTOMETRIC_PALETTE, 0,
     [](std::mt19937& r) {
         const std::uint32_t i = r() & 255;
         return TPixel{{i}, Rgb(kRed8[i], kGreen8[i], kBlue8[i])};
     },
     [](TIFF* t) { TIFFSetField(t, TIFFTAG_COLORMAP, kRed8.data(), kGreen8.data(), kBlue8.data()); }},
    {"16-bit RGB", 16, 3, PHOTOMETRIC_RGB, 0,
     [](std::mt19937& r) {
         const std::uint32_t red = r() & 0xFFFF, green = r() & 0xFFFF, blue = r() & 0xFFFF;
         return TPixel{{red, green, blue}, Rgb(Nearest8(red), Nearest8(green), Nearest8(blue))};
     }},
    {"8-bit RGBA, unassociated", 8, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA,
     [](std::mt19937& r) {
         const std::uint32_t red = r() & 255, green = r() & 255, blue = r() & 255, a = r() & 1 ? 255 : r() & 255;
         return TPixel{{red, green, blue, a}, Rgb(OverWhiteByHand(red, a), OverWhiteByHand(green, a), OverWhiteByHand(blue, a))};
     }},
    // Written premultiplied, as an associating writer rounds: the colour
    // over white is that of the straight colour it came from.
    {"8-bit RGBA, associated", 8, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA,
     [](std::mt19937& r) {
         const std::uint32_t red = r() & 255, green = r() & 255, blue = r() & 255, a = r() & 1 ? 255 : r() & 255;
         const auto times = [a](std::uint32_t v) { return (v * a + 127) / 255; };
         return TPixel{{times(red), times(green), times(blue), a},
                       Rgb(OverWhiteByHand(red, a), OverWhiteByHand(green, a), OverWhiteByHand(blue, a))};
     }},
    {"16-bit RGBA, unassociated", 16, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA,
     [](std::mt19937& r) {
         const std::uint32_t red = r() & 0xFFFF, green = r() & 0xFFFF, blue = r() & 0xFFFF, a = r() & 0xFFFF;
         const std::uint32_t a8 = Nearest8(a);
         return TPixel{{red, green, blue, a},
                       Rgb(OverWhiteByHand(Nearest8(red), a8), OverWhiteByHand(Nearest8(green), a8), OverWhiteByHand(Nearest8(blue), a8))};
     }},
    {"8-bit CMYK", 8, 4, PHOTOMETRIC_SEPARATED, 0,
     [](std::mt19937& r) {
         const std::uint32_t c = r() & 255, m = r() & 255, y = r() & 255, k = r() & 255;
         return TPixel{{c, m, y, k}, Rgb((255 - c) * (255 - k) / 255, (255 - m) * (255 - k) / 255, (255 - y) * (255 - k) / 255)};
     },
     [](TIFF* t) { TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK); }},
};

// Samples of a row packed as libtiff takes them: high bits first below 8
// bits, the machine's order at 16.
TBytes PackRow(const std::vector<std::vector<std::uint32_t>>& pixels, int bits) {
    TBytes row;
    if (bits < 8) {
        std::uint32_t bitCount = 0;
        for (const auto& samples : pixels)
            for (const std::uint32_t v : samples) {
                if (bitCount % 8 == 0) row.push_back(0);
                row.back() |= static_cast<std::uint8_t>(v << (8 - bits - bitCount % 8));
                bitCount += static_cast<std::uint32_t>(bits);
            }
        return row;
    }
    for (const auto& samples : pixels)
        for (const std::uint32_t v : samples) {
            if (bits == 16) Push16(row, static_cast<std::uint16_t>(v));
            else row.push_back(static_cast<std::uint8_t>(v));
        }
    return row;
}

// Writes the case's page with libtiff, its samples side by side or (when
// separate) a plane each; returns the picture it must read as.
TPicture WriteCase(const fs::path& path, const TLibtiffCase& c, bool separate = false, int width = 37, int height = 23) {
    std::mt19937 random(11);
    TPicture picture{width, height, {}};
    const int planes = separate ? c.samples : 1;
    std::vector<std::vector<TBytes>> rows(static_cast<std::size_t>(planes));  // [plane][y]
    for (int y = 0; y < height; ++y) {
        std::vector<std::vector<std::vector<std::uint32_t>>> pixels(static_cast<std::size_t>(planes));
        for (int x = 0; x < width; ++x) {
            TPixel p = c.pixel(random);
            for (int plane = 0; plane < planes; ++plane)
                pixels[static_cast<std::size_t>(plane)].push_back(separate ? std::vector<std::uint32_t>{p.samples[static_cast<std::size_t>(plane)]} : p.samples);
            picture.colours.push_back(p.colour);
        }
        for (int plane = 0; plane < planes; ++plane) rows[static_cast<std::size_t>(plane)].push_back(PackRow(pixels[static_cast<std::size_t>(plane)], c.bits));
    }
    WriteWithLibtiff(
        path, width, height,
        [&](TIFF* t) {
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.samples);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
            if (c.alpha) {
                const std::uint16_t type = static_cast<std::uint16_t>(c.alpha);
                TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &type);
            }
            if (c.more) c.more(t);
        },
        [&](int y, int plane) { return rows[static_cast<std::size_t>(plane)][static_cast<std::size_t>(y)]; }, planes);
    return picture;
}

// Each page as written, then as tiffcp makes it of G4 or LZW strips and of
// tiles (separate planes of 8-bit samples: alpha and CMYK put together
// from their planes), and (several samples a pixel) written a plane each.
TEST_F(TiffPagesTest, ReadsPalettesAlphaCmykAndDepthsExactly) {
    for (const TLibtiffCase& c : kLibtiffCases) {
        SCOPED_TRACE(c.name);
        const TPicture picture = WriteCase(In("written.tif"), c);
        if (c.samples > 1) {
            EXPECT_EQ(WriteCase(In("planes.tif"), c, true).colours, picture.colours);
        }
        const std::string recompress = c.bits == 1 ? "tiffcp -c g4 written.tif out.tif" : "tiffcp -c lzw -r 3 written.tif out.tif";
        // tiffcp makes separate planes of 8-bit samples only.
        const std::string tiles = std::string("tiffcp -c zip -t -w 16 -l 16 ") + (c.bits == 8 ? "-p separate " : "") + "written.tif out.tif";
        std::vector<std::string> commands{"cp written.tif out.tif", recompress, tiles};
        if (c.samples > 1) commands.push_back("tiffcp -c lzw planes.tif out.tif");
        for (const std::string& command : commands) {
            SCOPED_TRACE(command);
            if (!Run(command)) continue;
            try {
                EXPECT_TRUE(SamePicture(DecodeFile(In("out.tif")), picture));
            } catch (const TUserError& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

// A picture whose LZW strings run long: flat patches (a colour repeated, so
// codes that name the string being made), a gradient and a short pattern
// repeated down the rows, between patches of noise that fill the code
// table again and again, so that each strip clears it many times.
TPicture Patches(int width, int height) {
    std::mt19937 random(11);
    TPicture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = random();
            switch ((x / 61 + y / 47) % 4) {
            case 0: p.colours.push_back(Rgb(200, 40, static_cast<std::uint32_t>(y / 47 * 30 % 256))); break;
            case 1: p.colours.push_back(Rgb(static_cast<std::uint32_t>(x % 256), 128, static_cast<std::uint32_t>(255 - x % 256))); break;
            case 2: p.colours.push_back(v & 0xFFFFFF); break;
            default: p.colours.push_back(Rgb(static_cast<std::uint32_t>(x % 5 * 50), 0, 90)); break;
            }
        }
    return p;
}

// LZW strips of every kind of string, large enough that the table fills
// and is cleared inside each strip: in one strip, in strips of a few rows,
// in tiles that the page's edges cut, with and without the predictor, and
// as RGB and grey.
TEST_F(TiffPagesTest, ReadsLongLzwStringsAndFullTablesExactly) {
    const TPicture picture = Patches(643, 201);
    TPicture grey{picture.width, picture.height, {}};
    for (const ColourValue colour : picture.colours) grey.colours.push_back(Red(colour) * 0x010101u);
    WriteNetpbm(In("source.ppm"), picture, TKind::kRgb);
    WriteNetpbm(In("source.pgm"), grey, TKind::kGrey);
    ASSERT_TRUE(Run("ppm2tiff source.ppm rgb.tif && ppm2tiff source.pgm grey.tif"));
    for (const char* options : {"-c lzw -r 201", "-c lzw:2 -r 201", "-c lzw -r 7", "-c lzw:2 -r 64", "-c lzw -t -w 256 -l 128",
                                "-c lzw:2 -t -w 64 -l 48"})
        for (const char* kind : {"rgb", "grey"}) {
            SCOPED_TRACE(std::string(kind) + " " + options);
            if (!Run(std::string("tiffcp ") + options + " " + kind + ".tif out.tif")) continue;
            try {
                EXPECT_TRUE(SamePicture(DecodeFile(In("out.tif")), std::string(kind) == "rgb" ? picture : grey));
            } catch (const TUserError& e) {
                ADD_FAILURE() << e.what();
            }
        }
}

// The 8-bit RGB or grey page at path as libtiff reads it a row at a time,
// or nothing when libtiff fails or complains on the way (which refuses the
// page), with where its one strip's codes are.
struct TLibtiffRows {
    bool read = false;
    TPicture picture;
    std::uint64_t codesAt = 0, codeBytes = 0;
};
TLibtiffRows LibtiffRows(const fs::path& path) {
    int complaints = 0;
    TIFF* tiff = OpenCountingComplaints(path.string(), complaints);
    TLibtiffRows rows;
    if (!tiff) return rows;
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 1;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    rows.codesAt = TIFFGetStrileOffset(tiff, 0);
    rows.codeBytes = TIFFGetStrileByteCount(tiff, 0);
    rows.picture = {static_cast<int>(width), static_cast<int>(height), {}};
    TBytes line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    rows.read = complaints == 0;
    for (std::uint32_t y = 0; y < height && rows.read; ++y) {
        rows.read = TIFFReadScanline(tiff, line.data(), y, 0) == 1 && complaints == 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = line.data() + x * samples;
            rows.picture.colours.push_back(samples == 3 ? Rgb(p[0], p[1], p[2]) : p[0] * 0x010101u);
        }
    }
    TIFFClose(tiff);
    return rows;
}

// The page at path is read as libtiff reads it a row at a time, or refused
// where libtiff fails or complains: whether it was read.
bool ExpectReadAsLibtiffReads(const fs::path& path) {
    const TLibtiffRows want = LibtiffRows(path);
    try {
        const TPixelSurface got = DecodeFile(path);
        EXPECT_TRUE(want.read) << "libtiff refuses what was read";
        if (want.read) {
            EXPECT_TRUE(SamePicture(got, want.picture));
        }
        return true;
    } catch (const TUserError& e) {
        EXPECT_FALSE(want.read) << "refused what libtiff reads: " << e.what();
        return false;
    }
}

// LZW codes damaged at random (bits flipped, bytes changed, their end
// lost to zeros): the page is what libtiff reads a row at a
// time, or refused where libtiff fails or complains.
TEST_F(TiffPagesTest, ReadsDamagedLzwCodesAsLibtiffDoes) {
    const TPicture picture = Patches(83, 31);
    WriteNetpbm(In("source.ppm"), picture, TKind::kRgb);
    ASSERT_TRUE(Run("ppm2tiff source.ppm rgb.tif && tiffcp -c lzw -r 31 rgb.tif plain.tif && tiffcp -c lzw:2 -r 31 rgb.tif predicted.tif"));
    std::mt19937 random(23);
    int read = 0, refused = 0;
    for (const char* name : {"plain.tif", "predicted.tif"}) {
        const TLibtiffRows clean = LibtiffRows(In(name));
        ASSERT_TRUE(clean.read);
        const TBytes bytes = FileBytes(In(name));
        for (int round = 0; round < 150; ++round) {
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            TBytes damaged = bytes;
            const auto somewhere = [&] { return static_cast<std::size_t>(clean.codesAt + random() % clean.codeBytes); };
            for (int edit = 0, edits = 1 + static_cast<int>(random() % 3); edit < edits; ++edit) {
                switch (random() % 3) {
                case 0: damaged[somewhere()] ^= static_cast<std::uint8_t>(1u << random() % 8); break;
                case 1: damaged[somewhere()] = static_cast<std::uint8_t>(random()); break;
                default:  // the codes' end lost to zeros
                    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(somewhere()),
                              damaged.begin() + static_cast<std::ptrdiff_t>(clean.codesAt + clean.codeBytes), 0);
                }
            }
            WriteBytes(In("damaged.tif"), damaged);
            ++(ExpectReadAsLibtiffReads(In("damaged.tif")) ? read : refused);
        }
    }
    // Both kinds of damage happened.
    EXPECT_GT(read, 10);
    EXPECT_GT(refused, 10);
}

// A page in a single LZW strip of over 4 MiB, decoded in the picture's own
// memory: read exactly, and, damaged near the end of its codes (when most
// of its rows are written), read or refused exactly as libtiff reads it.
TEST_F(TiffPagesTest, ReadsAPageInOneLargeLzwStripExactly) {
    const TPicture picture = Patches(1203, 1201);
    WriteNetpbm(In("source.ppm"), picture, TKind::kRgb);
    ASSERT_TRUE(Run("ppm2tiff source.ppm rgb.tif"));
    for (const char* options : {"-c lzw -r 1201", "-c lzw:2 -r 1201"}) {
        SCOPED_TRACE(options);
        ASSERT_TRUE(Run(std::string("tiffcp ") + options + " rgb.tif out.tif"));
        try {
            EXPECT_TRUE(SamePicture(DecodeFile(In("out.tif")), picture));
        } catch (const TUserError& e) {
            ADD_FAILURE() << e.what();
        }
        const TLibtiffRows clean = LibtiffRows(In("out.tif"));
        ASSERT_TRUE(clean.read);
        const TBytes bytes = FileBytes(In("out.tif"));
        for (const std::uint64_t back : {40u, 400u, 4000u}) {
            SCOPED_TRACE(back);
            TBytes damaged = bytes;
            damaged[static_cast<std::size_t>(clean.codesAt + clean.codeBytes - back)] ^= 0x5A;
            WriteBytes(In("damaged.tif"), damaged);
            ExpectReadAsLibtiffReads(In("damaged.tif"));
        }
    }
}

// A TIFF shows as its Orientation says, as a JPEG's EXIF orientation does:
// for each of the eight, every pixel of the shown picture against the
// stored one moved as the tag defines it.
TEST_F(TiffPagesTest, TurnsEachPageAsItsOrientationSays) {
    const TPicture stored = Noise(TKind::kRgb, 5);
    WriteNetpbm(In("source.ppm"), stored, TKind::kRgb);
    ASSERT_TRUE(Run("ppm2tiff source.ppm source.tif"));
    const int w = stored.width, h = stored.height;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        ASSERT_TRUE(Run("tiffcp -c lzw source.tif out.tif && tiffset -s 274 " + std::to_string(orientation) + " out.tif"));
        const bool quarter = orientation >= 5;
        TPicture shown{quarter ? h : w, quarter ? w : h, {}};
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                int sx = x, sy = y;
                switch (orientation) {
                case 2: sx = w - 1 - x; break;                  // mirrored left to right
                case 3: sx = w - 1 - x, sy = h - 1 - y; break;  // upside down
                case 4: sy = h - 1 - y; break;                  // mirrored top to bottom
                case 5: sx = y, sy = x; break;                  // transposed
                case 6: sx = y, sy = h - 1 - x; break;          // turned clockwise to be shown
                case 7: sx = w - 1 - y, sy = h - 1 - x; break;  // transversed
                case 8: sx = w - 1 - y, sy = x; break;          // turned anticlockwise to be shown
                }
                shown.colours.push_back(stored.At(sx, sy));
            }
        EXPECT_TRUE(SamePicture(DecodeFile(In("out.tif")), shown));
    }
}

// A few tiny pages: a 4 x 3 thumbnail, marked reduced-resolution.
void WriteThumbnail(const fs::path& path) {
    WriteWithLibtiff(
        path, 4, 3,
        [](TIFF* t) {
            TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        },
        [](int, int) { return TBytes(4, 0x40); });
}

// A document of three pages, written by tiffcp from three pictures (colour,
// grey, black and white) with thumbnails before the first and between the
// first and second; each page one LZW strip.
class TiffDocumentTest : public TiffPagesTest {
protected:
    void SetUp() override {
        TiffPagesTest::SetUp();
        const TKind kinds[] = {TKind::kRgb, TKind::kGrey, TKind::kBilevel};
        const char* names[] = {"one.ppm", "two.pgm", "three.pbm"};
        for (int k = 0; k < 3; ++k) {
            pictures_.push_back(Noise(kinds[k], static_cast<unsigned>(k + 20), 37 + k, 23 - k));
            WriteNetpbm(In(names[k]), pictures_.back(), kinds[k]);
            ASSERT_TRUE(Run(std::string("ppm2tiff ") + names[k] + " " + std::to_string(k + 1) + ".tif"));
        }
        WriteThumbnail(In("thumbnail.tif"));
        ASSERT_TRUE(Run("tiffcp -c lzw -r 64 thumbnail.tif 1.tif thumbnail.tif 2.tif 3.tif document.tif"));
        document_ = FileBytes(In("document.tif"));
    }

    // The pages of bytes, walked from memory.
    static std::vector<TTiffPage> Pages(const TBytes& bytes) {
        TMemorySource source(bytes);
        return AllTiffPages(source);
    }
    // Page of bytes decoded, or its reason.
    static std::string Reason(const TBytes& bytes, const TTiffPage& page) {
        TMemorySource source(bytes);
        try {
            DecodeTiffPage(source, page, {.maxPixels = 100'000'000});
            return "";
        } catch (const TUserError& e) {
            return e.what();
        }
    }

    std::vector<TPicture> pictures_;
    TBytes document_;
};

TEST_F(TiffDocumentTest, WalksItsPagesInOrderWithoutThumbnails) {
    // Through a descriptor read at offsets, as files are read.
    const int descriptor = ::open(In("document.tif").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    TFileSource file(descriptor, document_.size());
    const std::vector<TTiffPage> pages = AllTiffPages(file);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages, Pages(document_));
    for (std::size_t k = 0; k < pages.size(); ++k) {
        EXPECT_EQ(pages[k].number, static_cast<int>(k + 1));
        EXPECT_TRUE(SamePicture(DecodeTiffPage(file, pages[k], {}), pictures_[k])) << "page " << k + 1;
    }
    // Several pages at once on several threads, over one descriptor.
    std::vector<std::thread> threads;
    std::vector<int> same(6, 0);
    for (std::size_t t = 0; t < same.size(); ++t)
        threads.emplace_back([&, t] {
            TFileSource own(descriptor, document_.size());
            same[t] = SamePicture(DecodeTiffPage(own, pages[t % 3], {}), pictures_[t % 3]) ? 1 : 0;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(same, std::vector<int>(6, 1));
    ::close(descriptor);
    // The file as one picture is its first page, the thumbnail before it skipped.
    EXPECT_TRUE(SamePicture(DecodeFile(In("document.tif")), pictures_[0]));
    // A file of thumbnails alone has no page to show.
    ASSERT_TRUE(Run("tiffcp thumbnail.tif thumbnail.tif thumbnails.tif"));
    EXPECT_TRUE(Pages(FileBytes(In("thumbnails.tif"))).empty());
    try {
        DecodeFile(In("thumbnails.tif"));
        ADD_FAILURE() << "read";
    } catch (const TUserError& e) {
        EXPECT_STREQ(e.what(), "the TIFF file has only reduced-resolution pages (thumbnails)");
    }
}

// Classic little-endian TIFF, as tiffcp writes here: the value of entry tag
// in the directory at offset directory, and the link after it.
std::uint32_t Get32(const TBytes& b, std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24; }
void Put32(TBytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}
std::size_t EntryValue(const TBytes& b, std::uint64_t directory, std::uint16_t tag) {
    const std::size_t count = b[directory] | b[directory + 1] << 8;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t entry = directory + 2 + 12 * k;
        if ((b[entry] | b[entry + 1] << 8) == tag) return entry + 8;
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}
std::size_t Link(const TBytes& b, std::uint64_t directory) { return directory + 2 + 12 * (b[directory] | b[directory + 1] << 8); }

// Damage to one page refuses that page with its number and reason, and the
// others still read; damage to the chain stops the walk where it is, with
// the pages before it good.
TEST_F(TiffDocumentTest, RefusesADamagedPageWithItsNumberAndReason) {
    const std::vector<TTiffPage> pages = Pages(document_);
    ASSERT_EQ(pages.size(), 3u);
    struct TDamage {
        const char* name;
        std::function<void(TBytes&)> damage;
        std::size_t pagesWalked;
        const char* walkReason;    // "": the walk ends well
        int damagedPage;           // 0: none
        const char* pageReason;
    };
    const TDamage damages[] = {
        {"a strip offset past the end", [&](TBytes& b) { Put32(b, EntryValue(b, pages[1].directory, TIFFTAG_STRIPOFFSETS), 0x7FFFFFF0); }, 3, "", 2,
         "page 2: the picture's data lies past the end of the file"},
        {"a strip byte count past the end",
         [&](TBytes& b) { Put32(b, EntryValue(b, pages[2].directory, TIFFTAG_STRIPBYTECOUNTS), static_cast<std::uint32_t>(b.size())); }, 3, "", 3,
         "page 3: the picture's data ends early"},
        {"a strip byte count too short",
         [&](TBytes& b) {
             const std::size_t at = EntryValue(b, pages[0].directory, TIFFTAG_STRIPBYTECOUNTS);
             Put32(b, at, Get32(b, at) / 2);
         },
         3, "", 1, "page 1: the picture's data ends early"},
        {"a directory linked to an earlier one", [&](TBytes& b) { Put32(b, Link(b, pages[2].directory), static_cast<std::uint32_t>(pages[1].directory)); }, 3,
         "its pages loop", 0, ""},
        {"a directory linked to itself", [&](TBytes& b) { Put32(b, Link(b, pages[0].directory), static_cast<std::uint32_t>(pages[0].directory)); }, 1,
         "its pages loop", 0, ""},
        {"a link past the end", [&](TBytes& b) { Put32(b, Link(b, pages[1].directory), static_cast<std::uint32_t>(b.size() + 100)); }, 2,
         "page 3: the file ends before its directory", 0, ""},
        {"cut inside the last directory", [&](TBytes& b) { b.resize(pages[2].directory + 20); }, 2, "page 3: the file ends inside its directory", 0, ""},
        {"a directory of no entries", [&](TBytes& b) { b[pages[1].directory] = b[pages[1].directory + 1] = 0; }, 1,
         "page 2: its directory is damaged (0 entries)", 0, ""},
    };
    for (const TDamage& d : damages) {
        SCOPED_TRACE(d.name);
        TBytes bytes = document_;
        d.damage(bytes);
        TMemorySource source(bytes);
        TTiffPageWalk walk(source);
        std::vector<TTiffPage> walked;
        std::string reason;
        try {
            while (const std::optional<TTiffPage> page = walk.Next()) walked.push_back(*page);
        } catch (const TUserError& e) {
            reason = e.what();
        }
        EXPECT_EQ(reason, d.walkReason);
        EXPECT_FALSE(walk.Next()) << "walks on after its reason";
        EXPECT_LE(walked.size(), d.pagesWalked);
        for (std::size_t k = 0; k < walked.size(); ++k) {
            EXPECT_EQ(walked[k], pages[k]);
            const int number = static_cast<int>(k + 1);
            EXPECT_EQ(Reason(bytes, walked[k]), number == d.damagedPage ? d.pageReason : "") << "page " << number;
        }
    }
}

// A fax page whose data stops short, by any number of bytes but its closing
// end-of-block mark (3 bytes): libtiff's decoder mostly only warns and
// fills the rest in white, and the page is refused all the same.
TEST_F(TiffPagesTest, RefusesAFaxPageWhoseDataStopsShort) {
    WriteNetpbm(In("source.pbm"), Noise(TKind::kBilevel, 3, 64, 40), TKind::kBilevel);
    ASSERT_TRUE(Run("ppm2tiff source.pbm source.tif && tiffcp -c g4 -r 64 source.tif out.tif"));
    TBytes bytes = FileBytes(In("out.tif"));
    TMemorySource whole(bytes);
    const std::vector<TTiffPage> pages = AllTiffPages(whole);
    ASSERT_EQ(pages.size(), 1u);
    const std::size_t count = EntryValue(bytes, pages[0].directory, TIFFTAG_STRIPBYTECOUNTS);
    const std::uint32_t all = Get32(bytes, count);
    int endsEarly = 0;
    for (std::uint32_t shorter = 4; shorter < all; ++shorter) {
        Put32(bytes, count, all - shorter);
        TMemorySource cut(bytes);
        try {
            DecodeTiffPage(cut, pages[0], {});
            ADD_FAILURE() << "read " << shorter << " bytes short";
        } catch (const TUserError& e) {
            endsEarly += std::string(e.what()) == "page 1: the picture's data ends early";
        }
    }
    EXPECT_GT(endsEarly, static_cast<int>(all) / 2);
}

// Pages the program does not read, each refused with what it is, among
// pages it reads.
TEST_F(TiffDocumentTest, SaysWhatItDoesNotRead) {
    const struct {
        const char* commands;
        const char* reason;
    } cases[] = {
        {"tiffcp -c lzma 2.tif other.tif && tiffcp 1.tif other.tif 3.tif mixed.tif", "page 2: LZMA compression is not read"},
        {"tiffcp -c zstd 2.tif other.tif && tiffcp 1.tif other.tif 3.tif mixed.tif", "page 2: Zstandard compression is not read"},
        // Tags changed in the second page of the joined pages (grey, one sample).
        {"tiffset -d 1 -s 262 8 mixed.tif", "page 2: L*a*b* colours are not read"},
        {"tiffset -d 1 -s 259 6 mixed.tif", "page 2: old-style JPEG compression is not read"},
        {"tiffset -d 1 -s 259 4711 mixed.tif", "page 2: compression 4711 is not read"},
        // Claims 60000 x 60000 (14 GB of pixels): refused from the header, before anything is allocated.
        {"tiffset -d 1 -s 256 60000 mixed.tif && tiffset -d 1 -s 257 60000 mixed.tif",
         "page 2: 60000 x 60000 is more than the largest picture, 100000000 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        if (!Run("tiffcp 1.tif 2.tif 3.tif mixed.tif && " + std::string(c.commands))) continue;
        const TBytes bytes = FileBytes(In("mixed.tif"));
        const std::vector<TTiffPage> pages = Pages(bytes);
        ASSERT_EQ(pages.size(), 3u);
        EXPECT_EQ(Reason(bytes, pages[0]), "");
        EXPECT_EQ(Reason(bytes, pages[1]), c.reason);
        EXPECT_EQ(Reason(bytes, pages[2]), "");
    }
}

}  // namespace
