#include "formats/tiff/tiff_lzw_pieces.h"

#include <cstring>

#include "formats/tiff/tiff_lzw.h"

namespace {

// The most bytes a piece's codes, or its rows, may take to be decoded into
// buffers of their own (a few are held at once, within a job's memory
// allowance): ImageMagick's strips of an A4 colour page (under a megabyte)
// are; a page in a single strip is decoded in the picture itself.
constexpr std::uint64_t kMostPieceBytes = std::uint64_t{4} << 20;

}  // namespace

TLzwPieces::TLzwPieces(TTiffHandle& handle, const TTiffSamples& samples, int planes) : handle_(handle) {
    TIFF* tiff = handle.Tiff();
    // Only a compression that has a predictor may be asked for it.
    if (planes != 1 || Field16(tiff, TIFFTAG_COMPRESSION) != COMPRESSION_LZW) return;
    const std::uint16_t predictor = Field16(tiff, TIFFTAG_PREDICTOR);
    stride_ = samples.samples;
    predicted_ = predictor == PREDICTOR_HORIZONTAL;
    taken_ = Field16(tiff, TIFFTAG_FILLORDER) == FILLORDER_MSB2LSB && samples.bits <= 8 &&
             (predictor == PREDICTOR_NONE || (predicted_ && samples.bits == 8));
}

const std::uint8_t* TLzwPieces::Decode(std::uint32_t piece, int rows, std::uint64_t rowBytes) {
    TIFF* tiff = handle_.Tiff();
    const std::uint32_t pieces = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    if (!taken_ || piece >= pieces || rows <= 0) return nullptr;
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, piece), codeBytes = TIFFGetStrileByteCount(tiff, piece);
    const std::uint64_t bytes = rowBytes * static_cast<std::uint64_t>(rows);
    // libtiff cuts down (and complains of) codes over ten times the rows.
    if (codeBytes < 2 || codeBytes > kMostPieceBytes || codeBytes > 10 * bytes || bytes > kMostPieceBytes) return nullptr;
    const std::span codes(codes_.Take(static_cast<std::size_t>(codeBytes)), static_cast<std::size_t>(codeBytes));
    const std::span out(out_.Take(LzwBufferBytes(static_cast<std::size_t>(bytes))), LzwBufferBytes(static_cast<std::size_t>(bytes)));
    if (!handle_.ReadExactly(offset, codes.data(), codes.size())) return nullptr;
    if (!DecodePlainLzwStrip(codes, out, static_cast<std::size_t>(bytes))) return nullptr;
    std::uint8_t* first = out.data() + kLzwBytesAt;
    if (predicted_)
        for (int r = 0; r < rows; ++r) UndoDifferences(first + static_cast<std::size_t>(r) * rowBytes, rowBytes);
    return first;
}

bool TLzwPieces::DecodeIntoPicture(std::uint32_t strip, int top, int rows, std::uint64_t rowBytes, const TTiffRows& words,
                                   TPixelSurface& picture) {
    TIFF* tiff = handle_.Tiff();
    if (!taken_ || TIFFIsTiled(tiff) || strip >= TIFFNumberOfStrips(tiff) || rows <= 0) return false;
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, strip), codeBytes = TIFFGetStrileByteCount(tiff, strip);
    const std::uint64_t bytes = rowBytes * static_cast<std::uint64_t>(rows);
    const auto width = static_cast<std::uint64_t>(picture.Width());
    const std::uint64_t wordBytes = 4 * width * static_cast<std::uint64_t>(rows);
    const std::uint64_t mostCodes = width * static_cast<std::uint64_t>(picture.Height()) / 2 + (std::uint64_t{16} << 20);
    if (bytes <= kMostPieceBytes || rowBytes + 16 > 4 * width || LzwBufferBytes(static_cast<std::size_t>(bytes)) > wordBytes) return false;
    if (codeBytes < 2 || codeBytes > mostCodes || codeBytes > 10 * bytes) return false;
    const std::span codes(codes_.Take(static_cast<std::size_t>(codeBytes)), static_cast<std::size_t>(codeBytes));
    if (!handle_.ReadExactly(offset, codes.data(), codes.size())) return false;
    for (int r = 0; r < rows; ++r) picture.MutableRowWords(top + r);  // the memory faulted in as the surface has it
    auto* words0 = reinterpret_cast<std::uint8_t*>(picture.MutableRowWords(top));
    const std::size_t bufferBytes = LzwBufferBytes(static_cast<std::size_t>(bytes));
    std::uint8_t* buffer = words0 + (wordBytes - bufferBytes);
    if (!DecodePlainLzwStrip(codes, {buffer, bufferBytes}, static_cast<std::size_t>(bytes))) return false;
    std::uint8_t* line = line_.Take(static_cast<std::size_t>(rowBytes));
    for (int r = 0; r < rows; ++r) {
        std::memcpy(line, buffer + kLzwBytesAt + static_cast<std::size_t>(r) * rowBytes, static_cast<std::size_t>(rowBytes));
        if (predicted_) UndoDifferences(line, rowBytes);
        words.Pixels(line, picture.MutableRowWords(top + r), picture.Width());
    }
    return true;
}

// Each sample was written as the difference from the one a pixel before.
void TLzwPieces::UndoDifferences(std::uint8_t* row, std::uint64_t rowBytes) const {
    const auto bytes = static_cast<std::size_t>(rowBytes), stride = static_cast<std::size_t>(stride_);
    if (stride == 3) {
        std::uint8_t r = row[0], g = row[1], b = row[2];
        for (std::size_t i = 3; i + 2 < bytes; i += 3) {
            row[i] = r = static_cast<std::uint8_t>(r + row[i]);
            row[i + 1] = g = static_cast<std::uint8_t>(g + row[i + 1]);
            row[i + 2] = b = static_cast<std::uint8_t>(b + row[i + 2]);
        }
        return;
    }
    for (std::size_t i = stride; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - stride]);
}
