#include "formats/tiff/tiff_lzw_pieces.h"

#include "formats/tiff/tiff_lzw.h"

namespace {

// The most bytes a piece's codes, or its rows, may take to be decoded whole
// here (a few are held at once, within a job's memory allowance):
// ImageMagick's strips of an A4 colour page (under a megabyte) are; a page
// in a single strip is left to libtiff, which holds a row of it.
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
    codes_.resize(static_cast<std::size_t>(codeBytes));
    out_.resize(LzwBufferBytes(static_cast<std::size_t>(bytes)));
    if (!handle_.ReadExactly(offset, codes_.data(), codes_.size())) return nullptr;
    if (!DecodePlainLzwStrip(codes_, out_, static_cast<std::size_t>(bytes))) return nullptr;
    std::uint8_t* first = out_.data() + kLzwBytesAt;
    if (predicted_)
        for (int r = 0; r < rows; ++r) UndoDifferences(first + static_cast<std::size_t>(r) * rowBytes, rowBytes);
    return first;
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
