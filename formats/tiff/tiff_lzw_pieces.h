#pragma once

// Private to formats/: a page's LZW strips or tiles decoded by the
// program's own decoder (tiff_lzw.h), with the horizontal predictor undone,
// where libtiff would decode them to the same bytes; libtiff keeps the rest.

#include <cstdint>
#include <vector>

#include "formats/tiff/tiff_handle.h"
#include "formats/tiff/tiff_rows.h"

// Not copyable: it holds a piece's buffers.
class TLzwPieces {
public:
    // Taken when the page is LZW of contiguous samples of at most 8 bits,
    // high bit first, without a predictor or (8-bit samples) with the
    // horizontal one: libtiff swaps 16-bit samples, reverses other fill
    // orders and checks other predictors itself.
    TLzwPieces(TTiffHandle& handle, const TTiffSamples& samples, int planes);
    TLzwPieces(const TLzwPieces&) = delete;
    TLzwPieces& operator=(const TLzwPieces&) = delete;

    // The rows rows of rowBytes bytes of strip or tile piece, decoded; valid
    // until the next call. Nullptr, when libtiff is to decode the piece: a
    // page not taken, a piece that is not a plain strip of LZW codes
    // (DecodePlainLzwStrip), codes or rows over 4 MiB, codes libtiff would
    // cut down, or codes the file ends before.
    const std::uint8_t* Decode(std::uint32_t piece, int rows, std::uint64_t rowBytes);

private:
    void UndoDifferences(std::uint8_t* row, std::uint64_t rowBytes) const;

    TTiffHandle& handle_;
    int stride_ = 1;  // the bytes of a pixel
    bool predicted_ = false;
    bool taken_ = false;
    std::vector<std::uint8_t> codes_, out_;
};
