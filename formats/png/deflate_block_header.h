#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bits of a deflate stream from the first bit of a block to the
// stream's last byte, in the order the stream holds them (each byte's
// least significant bit first).
class TDeflateBits {
public:
    // The low count bits of bits, lowest first (count at most 64).
    void Append(std::uint64_t bits, int count);
    void AppendBytes(const std::uint8_t* bytes, std::size_t size);
    std::size_t Size() const { return size_; }
    bool Bit(std::size_t at) const { return (bytes_[at / 8] >> (at % 8) & 1) != 0; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t size_ = 0;
};

enum class TBlockHeaderVerdict {
    kCut,      // the bits end inside the header, before any of it is found wrong
    kInvalid,  // the header is wrong
    kWhole,    // the header is whole and right
};

// Judges a block's header as zlib's inflate does, check for check and in
// its order: zlib waits for more input before it judges bits it has not
// got, and judges some things later than ISA-L does (an empty code for the
// code lengths, say, only once every code length is read), so a header
// that the stream ends inside is cut, not wrong, until a check that zlib
// makes on the bits that are there fails. The bits run to the stream's
// end, which is a byte boundary: a stored block's lengths start on one.
TBlockHeaderVerdict JudgeDeflateBlockHeader(const TDeflateBits& bits);
