// PBM, PGM and PPM, raw and plain (but for a plain PBM, which has a row of
// its own), decoded by the program itself. Every sample is checked against
// the file's largest value and scaled to 8 bits, rounded to the nearest:
// Qt's reader cuts a sample of more than 8 bits instead (a 16-bit grey of
// 200 out of 65535 would read as black), and scales one above the largest
// value past 8 bits, where it wraps round to another colour.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/byte_rows_to_words.h"
#include "formats/format_detail.h"
#include "formats/netpbm_rows.h"
#include "formats/picture_formats.h"
#include "formats/plain_text.h"

namespace {

// Raw pixels are read this many at a time: a row may be as wide as the
// largest picture.
constexpr std::size_t kPixelsARead = 16 * 1024;

[[noreturn]] void AboveLargest(std::uint64_t sample, std::uint64_t largest) {
    Fail("the picture's data is damaged (a sample of " + std::to_string(sample) + " where the largest is " +
         std::to_string(largest) + ")");
}

// Each sample from 0 to largest as 8 bits: the nearest to sample * 255 / largest.
std::vector<std::uint8_t> EightBitSamples(std::uint64_t largest) {
    std::vector<std::uint8_t> scaled(largest + 1);
    for (std::uint64_t v = 0; v <= largest; ++v) scaled[v] = static_cast<std::uint8_t>((v * 255 + largest / 2) / largest);
    return scaled;
}

struct THeader {
    int kind = 0;  // the digit after "P": 1 to 3 plain, 4 to 6 raw
    std::uint64_t width = 0, height = 0;
    std::uint64_t largest = 1;  // a PBM's: its pixels are 0 and 1
};

THeader ReadHeader(TPlainText& text) {
    std::uint8_t p = 0, digit = 0, next = 0;
    THeader header;
    if (!text.Byte(p) || !text.Byte(digit) || p != 'P' || digit < '2' || digit > '6') Fail("not a PBM, PGM or PPM file");
    header.kind = digit - '0';
    if (!text.Peek(next)) Fail(kEndsEarly);
    if (!IsSpace(next) && next != '#') Fail("not a PBM, PGM or PPM file");  // "P5" starts a word, not a header
    auto number = [&text](std::uint64_t& value, const char* what) {
        if (text.AtEnd()) Fail(kEndsEarly);
        if (!text.Number(value)) Fail(std::string("the picture's header is damaged (no ") + what + ")");
    };
    number(header.width, "width");
    number(header.height, "height");
    if (header.kind != 4) {
        number(header.largest, "largest value");
        if (header.largest < 1 || header.largest > 65535)
            Fail("the picture's largest value is " + std::to_string(header.largest) + ", not 1 ... 65535");
    }
    if (header.kind >= 4) {  // one white space character, then the raw pixels
        std::uint8_t space = 0;
        if (!text.Byte(space)) Fail(kEndsEarly);
        if (!IsSpace(space)) Fail("the picture's header is damaged (no white space before its pixels)");
    }
    return header;
}

// Packed bits, the leftmost pixel in the highest; 1 is black.
void ReadRawPbmRow(TPlainText& text, std::uint32_t* out, std::uint64_t width, std::vector<std::uint8_t>& bytes) {
    for (std::uint64_t x0 = 0; x0 < width; x0 += 8 * bytes.size()) {
        const std::uint64_t pixels = std::min<std::uint64_t>(8 * bytes.size(), width - x0);
        const std::size_t count = static_cast<std::size_t>((pixels + 7) / 8);
        if (text.Read(bytes.data(), count) != count) Fail(kEndsEarly);
        PbmBitsToWords(bytes.data(), out + x0, static_cast<std::size_t>(pixels));
    }
}

// Samples of one byte, or two with the high byte first, grey or R, G, B.
void ReadRawRow(TPlainText& text, std::uint32_t* out, std::uint64_t width, int channels, const THeader& header,
                std::vector<std::uint8_t>& bytes) {
    const std::size_t sampleBytes = header.largest > 255 ? 2 : 1;
    const std::size_t pixelBytes = sampleBytes * static_cast<std::size_t>(channels);
    const auto largest = static_cast<std::uint32_t>(header.largest);
    for (std::uint64_t x0 = 0; x0 < width; x0 += kPixelsARead) {
        const std::size_t pixels = static_cast<std::size_t>(std::min<std::uint64_t>(kPixelsARead, width - x0));
        if (text.Read(bytes.data(), pixels * pixelBytes) != pixels * pixelBytes) Fail(kEndsEarly);
        const std::uint8_t* p = bytes.data();
        if (largest == 255) {  // the bytes are the colours: nothing to check or scale
            if (channels == 3) RgbToWords(p, out + x0, pixels);
            else GreyToWords(p, out + x0, pixels);
            continue;
        }
        const std::size_t within = ScaledSamplesToWords(p, out + x0, pixels, channels, largest);
        if (within < pixels * static_cast<std::size_t>(channels)) {
            const std::uint8_t* above = p + within * sampleBytes;
            AboveLargest(sampleBytes == 2 ? static_cast<std::uint32_t>(above[0] << 8 | above[1]) : above[0], header.largest);
        }
    }
}

// Decimal samples between white space and comments, grey or R, G, B.
void ReadPlainRow(TPlainText& text, std::uint32_t* out, std::uint64_t width, int channels, const THeader& header,
                  const std::vector<std::uint8_t>& scaled) {
    for (std::uint64_t x = 0; x < width; ++x) {
        std::uint32_t rgb[3];
        for (int c = 0; c < channels; ++c) {
            std::uint64_t v = 0;
            if (text.AtEnd()) Fail(kEndsEarly);
            if (!text.Number(v)) Fail("the picture's data is damaged (something other than a number among its samples)");
            if (v > header.largest) AboveLargest(v, header.largest);
            rgb[c] = scaled[v];
        }
        if (channels == 1) rgb[1] = rgb[2] = rgb[0];
        out[x] = TPixelSurface::kOpaque | rgb[2] << 16 | rgb[1] << 8 | rgb[0];
    }
}

// "P1" ... "P6": plain and raw PBM, PGM and PPM; a plain PBM that the
// program decodes itself has a row of its own (plain_pbm_format.cpp).
bool LooksLikeNetpbm(std::span<const std::uint8_t> head) {
    const bool plainPbm = head.size() >= 3 && head[1] == '1' && (IsSpace(head[2]) || head[2] == '#');
    return head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' && !plainPbm;
}

TPixelSurface DecodeNetpbm(TByteSource& source, const TDecodeLimits& limits) {
    TPlainText text(source);
    const THeader header = ReadHeader(text);
    CheckPictureSize(header.width, header.height, limits);
    const int channels = header.kind == 3 || header.kind == 6 ? 3 : 1;
    const bool raw = header.kind >= 4;
    // The fewest bytes the pixels take: a raw file's exactly, a plain
    // file's a digit a sample. A file that cannot hold them is refused
    // before the picture is allocated.
    const std::uint64_t rowBytes = header.kind == 4 ? (header.width + 7) / 8
                                   : raw           ? header.width * static_cast<std::uint64_t>(channels) * (header.largest > 255 ? 2 : 1)
                                                   : header.width * static_cast<std::uint64_t>(channels);
    if (const std::optional<std::uint64_t> left = text.Remaining(); left && *left / header.height < rowBytes) Fail(kEndsEarly);

    const int width = static_cast<int>(header.width), height = static_cast<int>(header.height);
    TPixelSurface picture = TPixelSurface::Unfilled(width, height);
    const std::vector<std::uint8_t> scaled = raw ? std::vector<std::uint8_t>{} : EightBitSamples(header.largest);  // plain files' only
    std::vector<std::uint8_t> bytes(raw ? kPixelsARead * 6 : 0);
    ReportTotal(limits.progress, header.height);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = picture.MutableRowWords(y);
        if (header.kind == 4) ReadRawPbmRow(text, out, header.width, bytes);
        else if (raw) ReadRawRow(text, out, header.width, channels, header, bytes);
        else ReadPlainRow(text, out, header.width, channels, header, scaled);
        if (y % 64 == 0) ReportDone(limits.progress, static_cast<std::uint64_t>(y));
    }
    ReportDone(limits.progress, header.height);
    return picture;
}

}  // namespace

extern const TPictureFormat kNetpbmFormat{"PBM, PGM or PPM", LooksLikeNetpbm, DecodeNetpbm, nullptr, nullptr};
