#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// PNG bytes put together by hand, as another program's writer lays them
// out, so that a test can make any chunk it needs, whole or damaged. Plain
// C++: for the tests with Qt and those without.

// What every PNG starts with.
inline const std::vector<std::uint8_t> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The CRC-32 that a chunk ends with, of its type and data.
inline std::uint32_t PngCrc(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// v as PNG stores numbers: four bytes, the highest first.
inline void AppendBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: length, type, data and the CRC of type and data.
// REQUIRES: type has four letters.
inline void AppendPngChunk(std::vector<std::uint8_t>& png, std::string_view type, const std::vector<std::uint8_t>& data) {
    AppendBig32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t body = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    AppendBig32(png, PngCrc(std::span(png).subspan(body)));
}
