#pragma once

// Private to formats/: a strip of TIFF LZW codes (the new-style codes, high
// bit first, widths changing a code early) decoded here instead of in
// libtiff, whose decoder walks each string backwards through its table: here
// every string is a copy of bytes already written, so a strip's bytes come
// in a copy a code. Only a plain strip is decoded; anything else is left to
// libtiff, whose answer (and reason) for it stands.

#include <cstddef>
#include <cstdint>
#include <span>

// Where a strip's bytes start in the buffer they are decoded into (after
// the 256 single bytes, copied as every other string is), and the bytes
// that buffer needs for size bytes: strings are copied in blocks that may
// run up to 15 bytes past their end.
inline constexpr std::size_t kLzwBytesAt = 256;
constexpr std::size_t LzwBufferBytes(std::size_t size) { return kLzwBytesAt + size + 16; }

// Decodes codes into the size bytes at buffer + kLzwBytesAt (buffer holding
// LzwBufferBytes(size)). True when they are exactly what libtiff makes of
// the codes. False, the buffer then holding anything, for all but a plain
// strip: one that starts with a Clear code, each Clear followed by a single
// byte, every code in the table or the one being made, the table never past
// 4094 codes, and whose strings fill size bytes exactly before the codes
// run out (what follows, an end code or not, is not read, as libtiff does
// not read it).
bool DecodePlainLzwStrip(std::span<const std::uint8_t> codes, std::span<std::uint8_t> buffer, std::size_t size);
