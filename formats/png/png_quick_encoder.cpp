#include "formats/png/png_quick_encoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/png/png_sub_filter.h"

// The surface stores R, G, B, X bytes per pixel only on little-endian machines.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkData = 1 << 20;    // the most bytes of one IDAT chunk
constexpr std::size_t kRowsInput = 256 << 10;  // filtered rows gathered before they are deflated

void PutBigEndian(std::uint8_t* to, std::uint32_t value) {
    to[0] = static_cast<std::uint8_t>(value >> 24);
    to[1] = static_cast<std::uint8_t>(value >> 16);
    to[2] = static_cast<std::uint8_t>(value >> 8);
    to[3] = static_cast<std::uint8_t>(value);
}

// A chunk's bytes from type on: length, type, data, then the CRC of type and data.
// chunk holds 8 bytes of room before data and 4 after.
void WriteChunk(const char (&type)[5], std::vector<std::uint8_t>& chunk, std::size_t dataSize, const TWriteBytes& write) {
    PutBigEndian(chunk.data(), static_cast<std::uint32_t>(dataSize));
    std::memcpy(chunk.data() + 4, type, 4);
    PutBigEndian(chunk.data() + 8 + dataSize, crc32_gzip_refl(0, chunk.data() + 4, 4 + dataSize));
    write({chunk.data(), 12 + dataSize});
}

// Row y as PNG filter "sub" writes it: the filter's byte, then each RGB
// byte less the same byte of the pixel to its left.
void FilterRow(const TPixelView& pixels, int y, std::uint8_t* out) {
    *out = 1;  // sub
    SubFilterWords(pixels.RowWords(y), out + 1, static_cast<std::size_t>(pixels.Width()));
}

}  // namespace

void EncodePngQuickly(const TPixelSurface& picture, const TWriteBytes& write) {
    if (picture.Width() == 0 || picture.Height() == 0)
        throw std::length_error("png: cannot write an empty picture (" + std::to_string(picture.Width()) + " x " +
                                std::to_string(picture.Height()) + ")");
    write(kSignature);
    std::vector<std::uint8_t> chunk(12 + kChunkData);
    std::uint8_t* const data = chunk.data() + 8;
    PutBigEndian(data, static_cast<std::uint32_t>(picture.Width()));
    PutBigEndian(data + 4, static_cast<std::uint32_t>(picture.Height()));
    constexpr std::array<std::uint8_t, 5> kRgb8 = {8, 2, 0, 0, 0};  // depth, colour type, compression, filter, interlace
    std::memcpy(data + 8, kRgb8.data(), kRgb8.size());
    WriteChunk("IHDR", chunk, 13, write);

    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(picture.Width());
    const std::size_t rowsAtOnce = std::max<std::size_t>(1, kRowsInput / rowBytes);
    std::vector<std::uint8_t> rows(rowBytes * rowsAtOnce);
    std::vector<std::uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    isal_zstream stream;
    isal_deflate_init(&stream);
    stream.level = 1;
    stream.level_buf = levelBuffer.data();
    stream.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
    stream.gzip_flag = IGZIP_ZLIB;  // a zlib stream, as IDAT holds
    stream.flush = NO_FLUSH;
    stream.next_out = data;
    stream.avail_out = kChunkData;
    const auto deflate = [&] {
        if (isal_deflate(&stream) != COMP_OK) throw std::logic_error("png: ISA-L could not deflate the rows");
        if (stream.avail_out == 0) {
            WriteChunk("IDAT", chunk, kChunkData, write);
            stream.next_out = data;
            stream.avail_out = kChunkData;
        }
    };
    const TPixelView pixels = picture.View();
    for (int top = 0; top < picture.Height();) {
        const int count = static_cast<int>(std::min<std::size_t>(rowsAtOnce, static_cast<std::size_t>(picture.Height() - top)));
        for (int i = 0; i < count; ++i) FilterRow(pixels, top + i, rows.data() + static_cast<std::size_t>(i) * rowBytes);
        top += count;
        stream.next_in = rows.data();
        stream.avail_in = static_cast<std::uint32_t>(static_cast<std::size_t>(count) * rowBytes);
        stream.end_of_stream = top == picture.Height() ? 1 : 0;
        while (stream.avail_in > 0) deflate();
    }
    while (stream.internal_state.state != ZSTATE_END) deflate();
    if (stream.avail_out < kChunkData) WriteChunk("IDAT", chunk, kChunkData - stream.avail_out, write);
    WriteChunk("IEND", chunk, 0, write);
}
