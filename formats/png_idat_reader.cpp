/*
 * Presents the data of consecutive IDAT chunks as one unbroken byte stream, checking each chunk's
 * CRC as its end is passed. Read hands out bytes until a chunk of another type turns up. ReadToEnd
 * then checks the remaining chunks through IEND, starting from the header that ended the IDAT run.
 * Both share length_, left_, type_ and crc_, which describe the chunk whose header was read last.
 */
#include "formats/png_idat_reader.h"

#include <isa-l/crc.h>

#include <algorithm>
#include <cstring>

#include "formats/format_detail.h"

namespace {

std::uint32_t Big32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// PNG's CRC-32 is gzip's: ISA-L's runs on the processor's carry-less
// multiply, several times zlib's speed.
std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) { return crc32_gzip_refl(crc, bytes, size); }

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

[[noreturn]] void Damaged(const char* what) { Fail(std::string("the PNG data is damaged (") + what + ")"); }

}  // namespace

TPngIdatReader::TPngIdatReader(TBufferedReader& reader, std::uint32_t firstLength)
    : reader_(reader), length_(firstLength), left_(firstLength), crc_(Crc(0, type_, 4)) {
    if (firstLength > 0x7FFFFFFFu) Damaged("invalid chunk length");
}

void TPngIdatReader::ReadExactly(void* buffer, std::size_t size) {
    if (reader_.Read(buffer, size) != size) Fail(kEndsEarly);
}

// The chunk's data must be wholly consumed first, as the next four bytes are taken for its stored
// CRC.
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
    if (length_ > 0x7FFFFFFFu) Damaged("invalid chunk length");
    if (!std::all_of(type_, type_ + 4, IsLetter)) Damaged("invalid chunk type");
    left_ = length_;
    // A chunk's CRC covers its type and data but not its length, so the sum starts from the type.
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
        // A chunk used up exactly as the request is filled has its CRC checked only by the next
        // call. Empty IDAT chunks are stepped over here too.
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

// Leaves left_ alone; the data is read only to advance the reader and feed crc_.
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
        // Bit 0x20 marks a lowercase first letter, an ancillary chunk: 't' (0x74) has it, 'I'
        // (0x49) does not.
        const bool critical = (type_[0] & 0x20) == 0;
        if (std::memcmp(type_, "IEND", 4) == 0) {
            if (length_ != 0) Damaged("invalid chunk length");
            CheckCrc();
            return;
        }
        if (std::memcmp(type_, "IDAT", 4) == 0 || std::memcmp(type_, "IHDR", 4) == 0) Damaged("invalid chunk position");
        if (critical && std::memcmp(type_, "PLTE", 4) != 0) Damaged("unknown critical chunk");
        PassOver(length_);
        CheckCrc();
        ReadHeader();
    }
}
