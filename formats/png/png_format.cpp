// PNG through libspng: CRCs checked, every error (damage, data that ends
// early) refuses the picture, rows decoded straight into the surface. The
// pictures most programs write (rows in order, 8 or 16-bit samples) have
// their pixels read by DecodePngRows once libspng has read the chunks
// before them; libspng reads the rest whole.
#include <spng.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/picture/over_white.h"
#include "formats/format_detail.h"
#include "formats/picture_formats.h"
#include "formats/png/png_row_colours.h"
#include "formats/png/png_row_decoder.h"
#include "formats/png/png_two_readers.h"

namespace {

struct TStream {
    TBufferedReader reader;
    std::exception_ptr readFailure;  // what the source threw, when it did
    // The last read when it was of 8 bytes, the size of a chunk's header:
    // libspng reads the chunks before the pixels a header, a chunk's data
    // and its CRC at a time, and stops after the first IDAT's header.
    std::array<std::uint8_t, 8> lastHeader{};
    bool lastReadWasHeader = false;

    // The first IDAT's length when the stream stands just past its header.
    std::optional<std::uint32_t> FirstIdatLength() const {
        if (!lastReadWasHeader || std::memcmp(lastHeader.data() + 4, "IDAT", 4) != 0) return std::nullopt;
        return Big32(lastHeader.data());
    }
};

int ReadFromSource(spng_ctx*, void* user, void* dest, std::size_t length) {
    auto& stream = *static_cast<TStream*>(user);
    try {
        const bool whole = stream.reader.Read(dest, length) == length;
        stream.lastReadWasHeader = whole && length == stream.lastHeader.size();
        if (stream.lastReadWasHeader) std::memcpy(stream.lastHeader.data(), dest, length);
        return whole ? 0 : SPNG_IO_EOF;
    } catch (...) {  // no exception may cross the C library: it is thrown again past it
        stream.readFailure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

[[noreturn]] void FailPng(int error, const TStream& stream) {
    if (stream.readFailure) std::rethrow_exception(stream.readFailure);
    switch (error) {
    case SPNG_IO_ERROR: Fail("reading failed");
    case SPNG_IO_EOF:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT: Fail(kEndsEarly);
    case SPNG_ECHUNK_CRC: Fail("the PNG data is damaged (CRC mismatch)");
    case SPNG_ESIGNATURE: Fail("not a PNG file");
    case SPNG_EMEM: throw std::bad_alloc();
    case SPNG_ECHUNK_LIMITS:
        // libspng keeps at most 1,000 chunks besides the pixels (a number it
        // does not let be raised) and the 64 MB set in DecodePng.
        Fail("the PNG holds more text and other extra chunks than the reader keeps (1,000 chunks or 64 MB): "
             "a limit of the reader, not damage");
    default: Fail(std::string("the PNG data is damaged (") + spng_strerror(error) + ")");
    }
}

// The columns that Adam7 pass p fills: first, then every step-th.
constexpr std::array<int, 7> kPassStart{0, 4, 0, 2, 0, 1, 0};
constexpr std::array<int, 7> kPassStep{8, 8, 4, 4, 2, 2, 1};

// A short palette's colours as surface words laid over white; 0 for each
// index that it lacks.
std::vector<std::uint32_t> PaletteWords(const spng_plte& plte, const spng_trns* trns) {
    std::vector<std::uint32_t> words(256, 0);
    for (std::uint32_t i = 0; i < std::min(plte.n_entries, 256u); ++i) {
        std::uint32_t r = plte.entries[i].red, g = plte.entries[i].green, b = plte.entries[i].blue;
        const std::uint32_t a = trns && i < trns->n_type3_entries ? trns->type3_alpha[i] : 255u;
        if (a != 255) r = OverWhite(r, a), g = OverWhite(g, a), b = OverWhite(b, a);
        words[i] = TPixelSurface::kOpaque | b << 16 | g << 8 | r;
    }
    return words;
}

// Packed indices, depth bits each, high bits first, through the palette.
void SpreadIndices(const std::uint8_t* packed, std::uint32_t* out, int width, int depth, const std::vector<std::uint32_t>& palette) {
    const int perByte = 8 / depth, mask = (1 << depth) - 1;
    for (int x = 0; x < width; ++x) {
        const int shift = 8 - depth * (x % perByte + 1);
        const std::uint32_t word = palette[static_cast<std::size_t>((packed[x / perByte] >> shift) & mask)];
        if (word == 0) Fail("the PNG uses a colour its palette does not have");
        out[x] = word;
    }
}

// An interlaced image of packed indices, decoded whole and then spread
// through the palette.
TPixelSurface DecodeWholeIndices(spng_ctx* c, const TStream& stream, const spng_ihdr& ihdr,
                                 const std::vector<std::uint32_t>& palette, const TDecodeLimits& limits) {
    const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);
    std::size_t size = 0;
    if (int e = spng_decoded_image_size(c, SPNG_FMT_PNG, &size)) FailPng(e, stream);
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * ihdr.bit_depth + 7) / 8;
    if (size != rowBytes * static_cast<std::size_t>(height)) Fail("the PNG data is damaged (an unexpected image size)");
    std::vector<std::uint8_t> packed(size);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(height));
    if (int e = spng_decode_image(c, packed.data(), packed.size(), SPNG_FMT_PNG, SPNG_DECODE_TRNS)) FailPng(e, stream);
    TPixelSurface picture = TPixelSurface::Unfilled(width, height);
    for (int y = 0; y < height; ++y)
        SpreadIndices(packed.data() + rowBytes * static_cast<std::size_t>(y), picture.MutableRowWords(y), width, ihdr.bit_depth, palette);
    if (int e = spng_decode_chunks(c)) FailPng(e, stream);  // every chunk to the end passes its CRC
    ReportDone(limits.progress, static_cast<std::uint64_t>(height));
    return picture;
}

bool LooksLikePng(std::span<const std::uint8_t> head) {
    return head.size() >= 8 && std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

// rowsOfOurOwn: the pictures DecodePngRows takes go to it.
TPixelSurface DecodePngReading(TByteSource& source, const TDecodeLimits& limits, bool rowsOfOurOwn) {
    // The stream's Adler-32 is checked too: a CRC recomputed over altered
    // data passes, the checksum of the decompressed bytes does not.
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), &spng_ctx_free);
    if (!ctx) throw std::bad_alloc();
    TStream stream{TBufferedReader(source), {}, {}, false};
    spng_ctx* c = ctx.get();
    // Sizes are ours to judge, with reasons that name them; ancillary chunks
    // that the picture does not need may not hoard memory.
    spng_set_image_limits(c, 0x7FFFFFFF, 0x7FFFFFFF);
    spng_set_chunk_limits(c, 64u << 20, 64u << 20);
    spng_set_crc_action(c, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    if (int e = spng_set_png_stream(c, ReadFromSource, &stream)) FailPng(e, stream);

    spng_ihdr ihdr{};
    if (int e = spng_get_ihdr(c, &ihdr)) FailPng(e, stream);
    CheckPictureSize(ihdr.width, ihdr.height, limits);
    const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);
    const bool deep = ihdr.bit_depth == 16;
    const bool interlaced = ihdr.interlace_method != 0;
    spng_trns trns{};
    const int trnsError = spng_get_trns(c, &trns);  // reads the chunks up to the pixels
    if (trnsError != 0 && trnsError != SPNG_ECHUNKAVAIL) FailPng(trnsError, stream);
    const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || trnsError == 0;
    // libspng turns an index beyond a short palette into a colour of its own
    // making: such images come as indices, mapped here through the palette.
    std::vector<std::uint32_t> palette;
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
        spng_plte plte{};
        if (int e = spng_get_plte(c, &plte)) FailPng(e, stream);
        if (plte.n_entries < (1u << ihdr.bit_depth)) palette = PaletteWords(plte, trnsError == 0 ? &trns : nullptr);
    }
    // Interlaced rows of packed indices do not come row by row in a layout
    // that libspng states; the whole image of indices does, in rows as a
    // plain PNG holds them. Such images are rare and their indices take at
    // most half a byte a pixel.
    if (!palette.empty() && interlaced && ihdr.bit_depth < 8) return DecodeWholeIndices(c, stream, ihdr, palette, limits);
    const std::optional<std::uint32_t> firstIdatLength = stream.FirstIdatLength();
    if (rowsOfOurOwn && firstIdatLength && PngRowDecoderTakes(ihdr.color_type, ihdr.bit_depth, interlaced, trnsError == 0)) {
        spng_bkgd bkgd{};
        spng_hist hist{};
        const bool paletteClosed = spng_get_bkgd(c, &bkgd) == 0 || spng_get_hist(c, &hist) == 0;
        return DecodePngRows(stream.reader, *firstIdatLength, {width, height, ihdr.color_type, ihdr.bit_depth, paletteClosed}, limits);
    }
    const bool indices = !palette.empty();
    const int format = indices ? SPNG_FMT_PNG : deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    if (int e = spng_decode_image(c, nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE)) FailPng(e, stream);

    TPixelSurface picture = TPixelSurface::Unfilled(width, height);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(height));
    // 8-bit rows in order land in the surface as they are: R, G, B, A bytes
    // are its words. Deep or interlaced rows pass through one row's buffer.
    const bool direct = !deep && !interlaced && !indices;
    const std::size_t rowBytes = indices ? (static_cast<std::size_t>(width) * ihdr.bit_depth + 7) / 8
                                         : static_cast<std::size_t>(width) * (deep ? 8 : 4);
    std::vector<std::uint16_t> row(direct ? 0 : 4 * static_cast<std::size_t>(width));
    for (int done = 0;; ++done) {
        spng_row_info info{};
        if (int e = spng_get_row_info(c, &info); e && e != SPNG_EOI) FailPng(e, stream);
        const int y = static_cast<int>(info.row_num);
        if (y < 0 || y >= height) Fail("the PNG data is damaged (a row outside the picture)");
        std::uint32_t* out = picture.MutableRowWords(y);
        const int e = spng_decode_row(c, direct ? static_cast<void*>(out) : static_cast<void*>(row.data()), rowBytes);
        if (e != 0 && e != SPNG_EOI) FailPng(e, stream);
        if (direct) {
            if (alpha) CompositeRowOverWhite(out, width);
        } else if (indices) {
            const int pass = interlaced ? std::clamp(info.pass, 0, 6) : 6;
            const auto* packed = reinterpret_cast<const std::uint8_t*>(row.data());
            const int depth = ihdr.bit_depth, perByte = 8 / depth, mask = (1 << depth) - 1;
            for (int x = kPassStart[pass]; x < width; x += kPassStep[pass]) {
                const int shift = 8 - depth * (x % perByte + 1);
                const std::uint32_t word = palette[static_cast<std::size_t>((packed[x / perByte] >> shift) & mask)];
                if (word == 0) Fail("the PNG uses a colour its palette does not have");
                out[x] = word;
            }
        } else {
            const int pass = interlaced ? std::clamp(info.pass, 0, 6) : 6;
            for (int x = kPassStart[pass]; x < width; x += kPassStep[pass]) {
                std::uint32_t r, g, b, a;
                if (deep) {
                    const std::uint16_t* p = row.data() + 4 * static_cast<std::size_t>(x);
                    r = RoundTo8(p[0]), g = RoundTo8(p[1]), b = RoundTo8(p[2]), a = RoundTo8(p[3]);
                } else {
                    const auto* p = reinterpret_cast<const std::uint8_t*>(row.data()) + 4 * static_cast<std::size_t>(x);
                    r = p[0], g = p[1], b = p[2], a = p[3];
                }
                if (a != 255) r = OverWhite(r, a), g = OverWhite(g, a), b = OverWhite(b, a);
                out[x] = TPixelSurface::kOpaque | b << 16 | g << 8 | r;
            }
        }
        if (done % 64 == 0) ReportDone(limits.progress, static_cast<std::uint64_t>(std::min(done, height)));
        if (e == SPNG_EOI) break;
    }
    // The last row can come out before the last chunk's CRC is read: the
    // chunks up to the end are read too, so that every byte of the pixels'
    // data has passed its CRC.
    if (int e = spng_decode_chunks(c)) FailPng(e, stream);
    ReportDone(limits.progress, static_cast<std::uint64_t>(height));
    return picture;
}

TPixelSurface DecodePng(TByteSource& source, const TDecodeLimits& limits) { return DecodePngReading(source, limits, true); }

}  // namespace

TPixelSurface DecodePngByLibspngAlone(TByteSource& source, const TDecodeLimits& limits) {
    return DecodePngReading(source, limits, false);
}

extern const TPictureFormat kPngFormat{"PNG", LooksLikePng, DecodePng, nullptr, nullptr};
