#pragma once

// Private to formats/pdf/: what makes a file a PDF. C++17, as every file
// of the PDF reader that meets qpdf's headers (formats/CMakeLists.txt).

#include <algorithm>
#include <cstddef>
#include <cstdint>

// How many of a file's first bytes may come before "%PDF-": as viewers
// allow, junk before the header is taken.
inline constexpr std::size_t kPdfHeaderReach = 1024;

// True when "%PDF-" starts within the first kPdfHeaderReach bytes of the
// size bytes at head.
inline bool HasPdfHeader(const std::uint8_t* head, std::size_t size) {
    static constexpr std::uint8_t kHeader[] = {'%', 'P', 'D', 'F', '-'};
    const std::uint8_t* end = head + std::min(size, kPdfHeaderReach + sizeof kHeader - 1);
    return std::search(head, end, kHeader, kHeader + sizeof kHeader) != end;
}
