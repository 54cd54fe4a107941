#pragma once

// Shared by the netpbm decoders of formats/ and by nothing outside it: not
// among the library's public headers.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/byte_source.h"

// A netpbm file read front to back: its header (and a plain file's pixels)
// as characters and numbers between white space and comments, and a raw
// file's pixels as bytes. Not copyable: it holds a read position.
class TPlainText {
public:
    explicit TPlainText(TByteSource& source) : source_(source), reader_(source) {}
    TPlainText(const TPlainText&) = delete;
    TPlainText& operator=(const TPlainText&) = delete;

    // The next byte, white space or not, without taking it; false at the end.
    bool Peek(std::uint8_t& c);
    // The next byte, white space or not; false at the end.
    bool Byte(std::uint8_t& c);
    // True when nothing but white space and comments is left.
    bool AtEnd();
    // The next character that is not white space or comment; false at the end.
    bool Char(std::uint8_t& c);
    // The next decimal number, ended by white space, a comment or the end;
    // false where there is none. Numbers above 2^40 read as 2^40.
    bool Number(std::uint64_t& value);
    // Up to size bytes as they are, as TByteSource::Read.
    std::size_t Read(void* buffer, std::size_t size);
    // The bytes left to read, when the source knows its size.
    std::optional<std::uint64_t> Remaining() const;

private:
    void SkipBlanks();

    TByteSource& source_;
    TBufferedReader reader_;
    std::uint8_t next_ = 0;
    bool peeked_ = false;
};
