#include "formats/png/png_encoder.h"

#include <spng.h>
#include <zlib.h>

#include <bit>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

// The surface stores R, G, B, X bytes per pixel only on little-endian machines.
static_assert(std::endian::native == std::endian::little);

namespace {

// libspng is C: what write throws is kept here and thrown again once
// libspng has returned.
struct TStream {
    const TWriteBytes& write;
    std::exception_ptr thrown;
};

int WriteTo(spng_ctx*, void* user, void* bytes, std::size_t length) {
    auto& stream = *static_cast<TStream*>(user);
    try {
        stream.write({static_cast<const std::uint8_t*>(bytes), length});
    } catch (...) {
        stream.thrown = std::current_exception();
        return SPNG_IO_ERROR;
    }
    return 0;
}

// libspng's own failures are all programming errors here but running out of
// memory, which the caller reports as such.
void Check(int error) {
    if (error == 0) return;
    if (error == SPNG_EMEM || error == SPNG_IO_ERROR) throw std::bad_alloc();
    throw std::logic_error(std::string("PNG encoding failed: ") + spng_strerror(error));
}

}  // namespace

void EncodePng(const TPixelSurface& picture, const TWriteBytes& write) {
    if (picture.Width() == 0 || picture.Height() == 0)
        throw std::length_error("png: cannot write an empty picture (" + std::to_string(picture.Width()) + " x " +
                                std::to_string(picture.Height()) + ")");
    TStream stream{write, nullptr};
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
    if (!ctx) throw std::bad_alloc();
    spng_ctx* c = ctx.get();
    auto check = [&stream](int error) {
        if (stream.thrown) std::rethrow_exception(stream.thrown);
        Check(error);
    };
    check(spng_set_png_stream(c, WriteTo, &stream));
    check(spng_set_option(c, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB));
    check(spng_set_option(c, SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE));
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(picture.Width());
    ihdr.height = static_cast<std::uint32_t>(picture.Height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    check(spng_set_ihdr(c, &ihdr));
    check(spng_encode_image(c, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));

    const TPixelView pixels = picture.View();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.Width()) * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        // A stored word is the bytes R, G, B, X in memory: the row's bytes
        // are each word's first three.
        const auto* word = reinterpret_cast<const std::uint8_t*>(pixels.RowWords(y));
        std::uint8_t* out = row.data();
        for (int x = 0; x < picture.Width(); ++x, word += 4, out += 3) {
            out[0] = word[0];
            out[1] = word[1];
            out[2] = word[2];
        }
        const int status = spng_encode_row(c, row.data(), row.size());
        if (status != SPNG_EOI || stream.thrown) check(status);
    }
}

std::vector<std::uint8_t> EncodePng(const TPixelSurface& picture) {
    std::vector<std::uint8_t> file;
    EncodePng(picture, [&file](std::span<const std::uint8_t> bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); });
    return file;
}
