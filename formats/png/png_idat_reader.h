#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/byte_source.h"

// The pixel data of a PNG, its IDAT chunks' data end to end as one stream,
// read from where the first IDAT's data starts; every chunk's CRC is checked
// as its end is passed, and a mismatch refuses the picture. Then the chunks
// after it, to IEND. Throws TUserError with the reason for damage and for
// data that ends early. Not copyable: it holds a read position.
class TPngIdatReader final : public TByteSource {
public:
    // reader stands just past the first IDAT's header, whose length field
    // was firstLength; it must outlive this reader. paletteClosed: a bKGD or
    // hIST came before the pixels, so that a PLTE after them is refused.
    TPngIdatReader(TBufferedReader& reader, std::uint32_t firstLength, bool paletteClosed);

    // Up to size bytes of the stream; 0 once the IDAT chunks end.
    std::size_t Read(void* buffer, std::size_t size) override;
    std::optional<std::uint64_t> Remaining() const override { return std::nullopt; }

    // Reads the rest of the file to IEND: IDAT data not yet read, then each
    // chunk (ancillary ones are checked and passed over). Refuses an IDAT
    // after another chunk, a critical chunk it does not know, a PLTE that
    // libspng would refuse and an IEND that holds data, as the reader of the
    // chunks before the pixels does.
    void ReadToEnd();

private:
    // Checks the CRC of the chunk whose data has all been read, and reads
    // the next chunk's header; false when it is no IDAT.
    bool NextIdat();
    // Reads and checks the header of the next chunk.
    void ReadHeader();
    void ReadExactly(void* buffer, std::size_t size);
    void PassOver(std::uint32_t length);  // a chunk's data, into its CRC
    void CheckCrc();

    TBufferedReader& reader_;
    std::uint8_t type_[4] = {'I', 'D', 'A', 'T'};  // of the current chunk
    std::uint32_t length_;
    std::uint32_t left_;  // of the current chunk's data
    std::uint32_t crc_;   // of the current chunk's type and the data read so far
    bool idatEnded_ = false;
    bool paletteClosed_;
};
