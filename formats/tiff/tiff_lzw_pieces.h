#pragma once

// Private to formats/: a page's LZW strips or tiles decoded by the
// program's own decoder (tiff_lzw.h), with the horizontal predictor undone,
// where libtiff would decode them to the same bytes; libtiff keeps the rest.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/picture/pixel_surface.h"
#include "formats/tiff/tiff_handle.h"
#include "formats/tiff/tiff_rows.h"

// Bytes of a piece that grow as pieces need, never cleared: whatever is
// read from them has been written for the piece first. Not copyable.
class TPieceBytes {
public:
    std::uint8_t* Take(std::size_t size) {
        if (size > size_) {
            bytes_.reset();
            bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            size_ = size;
        }
        return bytes_.get();
    }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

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

    // A strip whose rows take over 4 MiB (a page in a single strip), its
    // samples decoded at the end of its rows' own words in the picture
    // (each row's words end before the next row's samples start), then made
    // words a row at a time, first row first, through a row's buffer. True
    // when its rows are in the picture; false, its rows then holding
    // anything, when libtiff is to decode it: as Decode says, or when a
    // row's samples take more than its words less 16 bytes, or its codes,
    // held whole, more than a job may hold beside the picture (half a byte
    // a pixel of the page and 16 MiB).
    bool DecodeIntoPicture(std::uint32_t strip, int top, int rows, std::uint64_t rowBytes, const TTiffRows& words, TPixelSurface& picture);

private:
    void UndoDifferences(std::uint8_t* row, std::uint64_t rowBytes) const;

    TTiffHandle& handle_;
    int stride_ = 1;  // the bytes of a pixel
    bool predicted_ = false;
    bool taken_ = false;
    TPieceBytes codes_, out_, line_;
};
