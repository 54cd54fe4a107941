#include "formats/png/png_idat_reader.h"

#include <isa-l/crc.h>

#include <algorithm>
#include <cstring>

#include "formats/format_detail.h"

namespace {

// PNG's CRC-32 is gzip's: ISA-L's runs on the processor's carry-less
// multiply, several times zlib's speed.
std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) { return crc32_gzip_refl(crc, bytes, size); }

[[noreturn]] void Damaged(const char* what) { Fail(std::string("the PNG data is damaged (") + what + ")"); }

}  // namespace

TPngIdatReader::TPngIdatReader(TBufferedReader& reader, std::uint32_t firstLength, bool paletteClosed)
    : reader_(reader), length_(firstLength), left_(firstLength), crc_(Crc(0, type_, 4)), paletteClosed_(paletteClosed) {
    if (firstLength > 0x7FFFFFFFu) Damaged("invalid chunk length");
}

void TPngIdatReader::ReadExactly(void* buffer, std::size_t size) {
    if (reader_.Read(buffer, size) != size) Fail(kEndsEarly);
}

void TPngIdatReader::CheckCrc() {
    std::uint8_t stored[4];
    ReadExactly(stored, 4);
    if (Big32(stored) != crc_) Damaged("CRC mismatch");
}

void TPngIdatReader::ReadHeader() {
    std::uint8_t header[8];
    ReadExactly(header, 8);
    length_ = Big32(header);
    std::memcpy(type_, header + 4, 4);
    // Any four bytes name a chunk, letters or not, as for libspng before
    // the pixels: bit 5 of the first tells an ancillary one.
    if (length_ > 0x7FFFFFFFu) Damaged("invalid chunk length");
    left_ = length_;
    crc_ = Crc(0, type_, 4);
}

bool TPngIdatReader::NextIdat() {
    CheckCrc();
    ReadHeader();
    return std::memcmp(type_, "IDAT", 4) == 0;
}

std::size_t TPngIdatReader::Read(void* buffer, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size && !idatEnded_) {
        if (left_ == 0) {
            idatEnded_ = !NextIdat();
            continue;
        }
        const std::size_t piece = std::min<std::size_t>(size - done, left_);
        ReadExactly(out + done, piece);
        crc_ = Crc(crc_, out + done, piece);
        left_ -= static_cast<std::uint32_t>(piece);
        done += piece;
    }
    return done;
}

void TPngIdatReader::PassOver(std::uint32_t length) {
    std::uint8_t piece[4096];
    while (length > 0) {
        const std::uint32_t n = std::min<std::uint32_t>(length, sizeof piece);
        ReadExactly(piece, n);
        crc_ = Crc(crc_, piece, n);
        length -= n;
    }
}

void TPngIdatReader::ReadToEnd() {
    while (!idatEnded_) {  // IDAT data the stream did not need
        PassOver(left_);
        left_ = 0;
        idatEnded_ = !NextIdat();
    }
    // Each chunk from here on: its header is read, its data and CRC not yet.
    for (;;) {
        const bool critical = (type_[0] & 0x20) == 0;
        if (std::memcmp(type_, "IEND", 4) == 0) {
            if (length_ != 0) Damaged("invalid chunk length");
            // A file that ends inside IEND's CRC is read, as libspng reads
            // it: every chunk with data has passed its CRC by then.
            std::uint8_t stored[4];
            if (reader_.Read(stored, 4) == 4 && Big32(stored) != crc_) Damaged("CRC mismatch");
            return;
        }
        if (std::memcmp(type_, "IDAT", 4) == 0 || std::memcmp(type_, "IHDR", 4) == 0) Damaged("invalid chunk position");
        if (std::memcmp(type_, "PLTE", 4) == 0) {
            // libspng takes a palette here as it would before the pixels:
            // 1 to 256 colours, and none after a bKGD or hIST.
            if (length_ == 0 || length_ % 3 != 0 || length_ > 3 * 256) Damaged("invalid chunk length");
            if (paletteClosed_) Damaged("invalid chunk position");
        } else if (critical) {
            Damaged("unknown critical chunk");
        }
        PassOver(length_);
        CheckCrc();
        ReadHeader();
    }
}
