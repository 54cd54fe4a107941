// One TIFF page through libtiff: what it holds is checked against what is
// read (every refusal with its reason), then its rows, strips or tiles are
// decoded a piece at a time and their samples written straight into the
// surface's rows. No RGBA copy of the page is ever made.
#include "formats/tiff/tiff_directory.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formats/format_detail.h"
#include "formats/page_error.h"
#include "formats/picture_orientation.h"
#include "formats/tiff/tiff_handle.h"
#include "formats/tiff/tiff_lzw_pieces.h"
#include "formats/tiff/tiff_pages.h"
#include "formats/tiff/tiff_rows.h"

namespace {

using TColour = TTiffSamples::TColour;

// More samples a pixel than any picture has: a row of them is refused
// before a buffer for it is made.
constexpr int kMostSamples = 16;
// A tile's buffer may be as large as the page's own words, or this much
// when the page is smaller (tiles of 256 x 256 over a picture of 16 x 12).
constexpr std::uint64_t kSmallTileBytes = std::uint64_t{16} << 20;

// The compressions read, by name for the reasons.
struct TCompression {
    std::uint16_t code;
    const char* name;
    bool read;
};
constexpr TCompression kCompressions[] = {
    {COMPRESSION_NONE, "no", true},
    {COMPRESSION_PACKBITS, "PackBits", true},
    {COMPRESSION_LZW, "LZW", true},
    {COMPRESSION_ADOBE_DEFLATE, "Deflate", true},
    {COMPRESSION_DEFLATE, "Deflate", true},
    {COMPRESSION_JPEG, "JPEG", true},
    {COMPRESSION_CCITTFAX3, "CCITT Group 3", true},
    {COMPRESSION_CCITTFAX4, "CCITT Group 4", true},
    {COMPRESSION_OJPEG, "old-style JPEG", false},
    {COMPRESSION_CCITTRLE, "CCITT modified Huffman", false},
    {COMPRESSION_JBIG, "JBIG", false},
    {COMPRESSION_LZMA, "LZMA", false},
    {COMPRESSION_ZSTD, "Zstandard", false},
    {COMPRESSION_WEBP, "WebP", false},
    {COMPRESSION_JXL, "JPEG XL", false},
    {COMPRESSION_LERC, "LERC", false},
};

void CheckCompression(std::uint16_t code) {
    for (const TCompression& c : kCompressions) {
        if (c.code != code) continue;
        if (!c.read) Fail(std::string(c.name) + " compression is not read");
        if (!TIFFIsCODECConfigured(code)) Fail(std::string(c.name) + " compression is not available in this build");
        return;
    }
    Fail("compression " + std::to_string(code) + " is not read");
}

// Which extra sample is alpha, and whether it is associated, as libtiff's
// own RGBA reader takes it: an extra sample marked alpha, or (RGB only) an
// unmarked one, or a fourth sample with no ExtraSamples at all, both taken
// as associated alpha.
void FindAlpha(TIFF* tiff, TTiffSamples& s, int colours) {
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &count, &types);
    if (s.samples <= colours) return;
    if (count >= 1 && types) {
        if (types[0] == EXTRASAMPLE_ASSOCALPHA || types[0] == EXTRASAMPLE_UNASSALPHA) {
            s.alpha = colours;
            s.associated = types[0] == EXTRASAMPLE_ASSOCALPHA;
        } else if (s.colour == TColour::kRgb && s.samples > 3) {
            s.alpha = colours;
            s.associated = true;
        }
    } else if (s.colour == TColour::kRgb && s.samples == 4) {
        s.alpha = 3;
        s.associated = true;
    }
}

std::string Bits(int bits) { return std::to_string(bits) + "-bit "; }

// What the page's samples are; refuses what is not read, with the reason.
TTiffSamples SamplesOf(TIFF* tiff) {
    TTiffSamples s;
    const std::uint16_t compression = Field16(tiff, TIFFTAG_COMPRESSION);
    CheckCompression(compression);
    std::uint16_t photometric = 0;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) Fail("the page does not say what its samples are (no PhotometricInterpretation)");
    const std::uint16_t format = Field16(tiff, TIFFTAG_SAMPLEFORMAT);
    if (format == SAMPLEFORMAT_INT) Fail("signed samples are not read");
    if (format == SAMPLEFORMAT_IEEEFP) Fail("floating-point samples are not read");
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) Fail("samples of format " + std::to_string(format) + " are not read");
    s.bits = Field16(tiff, TIFFTAG_BITSPERSAMPLE);
    s.samples = Field16(tiff, TIFFTAG_SAMPLESPERPIXEL);
    if (s.samples < 1 || s.samples > kMostSamples) Fail(std::to_string(s.samples) + " samples a pixel are not read");
    if (photometric == PHOTOMETRIC_YCBCR) {
        if (compression != COMPRESSION_JPEG) Fail("YCbCr samples not compressed as JPEG are not read");
        // libjpeg makes RGB of them, the subsampled colours spread out.
        if (!TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) Fail("the JPEG colours cannot be made RGB");
        photometric = PHOTOMETRIC_RGB;
    }
    const bool byteDeep = s.bits == 8 || s.bits == 16;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        s.colour = TColour::kGrey;
        s.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
        if (s.bits != 1 && s.bits != 2 && s.bits != 4 && !byteDeep) Fail(Bits(s.bits) + "grey is not read");
        FindAlpha(tiff, s, 1);
        if (s.samples > 1 && !byteDeep) Fail(Bits(s.bits) + "grey with extra samples is not read");
        break;
    case PHOTOMETRIC_PALETTE: {
        s.colour = TColour::kPalette;
        if (s.bits != 1 && s.bits != 2 && s.bits != 4 && !byteDeep) Fail(Bits(s.bits) + "palette indices are not read");
        if (s.samples != 1) Fail("palette pixels with extra samples are not read");
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) Fail("the palette page has no colour map");
        const std::size_t entries = std::size_t{1} << s.bits;
        s.red.assign(red, red + entries);
        s.green.assign(green, green + entries);
        s.blue.assign(blue, blue + entries);
        break;
    }
    case PHOTOMETRIC_RGB:
        s.colour = TColour::kRgb;
        if (!byteDeep) Fail(Bits(s.bits) + "RGB is not read");
        if (s.samples < 3) Fail("RGB of fewer than 3 samples a pixel");
        FindAlpha(tiff, s, 3);
        break;
    case PHOTOMETRIC_SEPARATED:
        s.colour = TColour::kCmyk;
        if (Field16(tiff, TIFFTAG_INKSET) != INKSET_CMYK) Fail("inks other than CMYK are not read");
        if (!byteDeep) Fail(Bits(s.bits) + "CMYK is not read");
        if (s.samples < 4) Fail("CMYK of fewer than 4 samples a pixel");
        break;
    case PHOTOMETRIC_MASK: Fail("a transparency mask, not a picture");
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: Fail("L*a*b* colours are not read");
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV: Fail("LogLuv high-dynamic-range colours are not read");
    case PHOTOMETRIC_CFA: Fail("raw colour-filter-array samples are not read");
    default: Fail("PhotometricInterpretation " + std::to_string(photometric) + " is not read");
    }
    return s;
}

// Strips: each strip's rows through TLzwPieces, or else libtiff's rows, each
// decoded into one buffer of a row and written into the surface. Separate
// planes go one plane after another over the whole page, each sample into
// its byte of the words, and the words are finished at the end: the planes'
// strips are read in file order, and none is decoded twice.
void ReadStrips(TTiffHandle& handle, const TTiffRows& rows, const TTiffSamples& samples, int planes, TPixelSurface& picture,
                TWorkProgress* progress) {
    TIFF* tiff = handle.Tiff();
    const int width = picture.Width(), height = picture.Height();
    const std::uint64_t needed = planes == 1 ? rows.PixelBytes(static_cast<std::uint64_t>(width)) : rows.PlaneBytes(static_cast<std::uint64_t>(width));
    const tmsize_t lineBytes = TIFFScanlineSize(tiff);
    if (lineBytes <= 0 || static_cast<std::uint64_t>(lineBytes) < needed) handle.Check(true);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const int stripRows = static_cast<int>(std::clamp<std::uint32_t>(rowsPerStrip, 1, static_cast<std::uint32_t>(std::max(height, 1))));
    // Strips read here must be the ones libtiff would read for their rows.
    const bool stripsAsRows = TIFFNumberOfStrips(tiff) == static_cast<std::uint32_t>((height + stripRows - 1) / stripRows);
    TLzwPieces lzw(handle, samples, planes);
    for (int plane = 0; plane < planes; ++plane) {
        for (int top = 0; top < height; top += stripRows) {
            const int down = std::min(stripRows, height - top);
            const auto strip = static_cast<std::uint32_t>(top / stripRows);
            if (const std::uint8_t* decoded = stripsAsRows ? lzw.Decode(strip, down, static_cast<std::uint64_t>(lineBytes)) : nullptr) {
                for (int r = 0; r < down; ++r)
                    rows.Pixels(decoded + static_cast<std::size_t>(r) * static_cast<std::size_t>(lineBytes), picture.MutableRowWords(top + r), width);
                ReportDone(progress, static_cast<std::uint64_t>(top) + down);
                continue;
            }
            if (stripsAsRows && lzw.DecodeIntoPicture(strip, top, down, static_cast<std::uint64_t>(lineBytes), rows, picture)) {
                ReportDone(progress, static_cast<std::uint64_t>(top) + down);
                continue;
            }
            for (int y = top; y < top + down; ++y) {
                handle.Check(TIFFReadScanline(tiff, line.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)) < 0);
                if (planes == 1) rows.Pixels(line.data(), picture.MutableRowWords(y), width);
                else rows.Plane(plane, line.data(), picture.MutableRowWords(y), width);
                if (y % 64 == 0) ReportDone(progress, static_cast<std::uint64_t>(plane) * height + y);
            }
        }
    }
}

// Tiles: each decoded whole (by TLzwPieces, or else by libtiff into one
// tile's buffer), its rows written into the surface's, clipped at the right
// and bottom edges.
void ReadTiles(TTiffHandle& handle, const TTiffRows& rows, const TTiffSamples& samples, int planes, TPixelSurface& picture,
               TWorkProgress* progress) {
    TIFF* tiff = handle.Tiff();
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0) Fail("its tiles have no size");
    const int width = picture.Width(), height = picture.Height();
    const std::uint64_t tileBytes = static_cast<std::uint64_t>(TIFFTileSize64(tiff));
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(TIFFTileRowSize64(tiff));
    const std::uint64_t needed = planes == 1 ? rows.PixelBytes(tileWidth) : rows.PlaneBytes(tileWidth);
    if (tileBytes == 0 || rowBytes < needed || tileBytes < rowBytes * tileHeight) handle.Check(true);
    const std::uint64_t pageBytes = 4 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (tileBytes > std::max(pageBytes, kSmallTileBytes))
        Fail("its tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight) + " are larger than reading allows");
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
    TLzwPieces lzw(handle, samples, planes);
    const bool tileOfRows = tileBytes == rowBytes * tileHeight;  // what the own decoder fills
    for (int plane = 0; plane < planes; ++plane) {
        for (std::uint32_t top = 0; top < static_cast<std::uint32_t>(height); top += tileHeight) {
            const int down = static_cast<int>(std::min<std::uint32_t>(tileHeight, static_cast<std::uint32_t>(height) - top));
            for (std::uint32_t left = 0; left < static_cast<std::uint32_t>(width); left += tileWidth) {
                const ttile_t index = TIFFComputeTile(tiff, left, top, 0, static_cast<std::uint16_t>(plane));
                const std::uint8_t* decoded = tileOfRows ? lzw.Decode(index, static_cast<int>(tileHeight), rowBytes) : nullptr;
                if (!decoded) {
                    handle.Check(TIFFReadEncodedTile(tiff, index, tile.data(), static_cast<tmsize_t>(tileBytes)) < 0);
                    decoded = tile.data();
                }
                const int across = static_cast<int>(std::min<std::uint32_t>(tileWidth, static_cast<std::uint32_t>(width) - left));
                for (int r = 0; r < down; ++r) {
                    const std::uint8_t* from = decoded + r * rowBytes;
                    std::uint32_t* to = picture.MutableRowWords(static_cast<int>(top) + r) + left;
                    if (planes == 1) rows.Pixels(from, to, across);
                    else rows.Plane(plane, from, to, across);
                }
            }
            ReportDone(progress, static_cast<std::uint64_t>(plane) * height + top);
        }
    }
}

}  // namespace

TPixelSurface DecodeTiffDirectory(TByteSource& source, std::uint64_t directory, const TDecodeLimits& limits) {
    TTiffHandle handle(source, directory);
    TIFF* tiff = handle.Tiff();
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        Fail("the page has no size");
    CheckPictureSize(width, height, limits);
    const TTiffSamples samples = SamplesOf(tiff);
    const int planes = Field16(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE ? samples.samples : 1;
    const int orientation = Field16(tiff, TIFFTAG_ORIENTATION);
    const TTiffRows rows(samples);

    // Separate planes each write their byte of words written before.
    TPixelSurface picture = planes == 1 ? TPixelSurface::Unfilled(static_cast<int>(width), static_cast<int>(height))
                                        : TPixelSurface(static_cast<int>(width), static_cast<int>(height));
    ReportTotal(limits.progress, static_cast<std::uint64_t>(planes) * height);
    handle.Decoding();
    if (TIFFIsTiled(tiff)) ReadTiles(handle, rows, samples, planes, picture, limits.progress);
    else ReadStrips(handle, rows, samples, planes, picture, limits.progress);
    if (planes > 1)
        for (int y = 0; y < picture.Height(); ++y) rows.Finish(picture.MutableRowWords(y), picture.Width());
    ReportDone(limits.progress, static_cast<std::uint64_t>(planes) * height);
    return Oriented(std::move(picture), orientation);
}

TPixelSurface DecodeTiffPage(TByteSource& source, const TTiffPage& page, const TDecodeLimits& limits) {
    try {
        return DecodeTiffDirectory(source, page.directory, limits);
    } catch (const TUserError& e) {
        throw TPageError(page.number, e.what());
    }
}
