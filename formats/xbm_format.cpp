// X bitmaps, decoded by Qt's reader once the file is known to hold every
// byte its width and height call for, each written so that the reader reads
// it as written: that reader leaves what it misses white.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/format_detail.h"
#include "formats/picture_formats.h"

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The number after the first "#define NAME<suffix>", or -1 without one.
long long Defined(std::string_view text, std::string_view suffix) {
    for (std::size_t at = text.find("#define"); at != std::string_view::npos; at = text.find("#define", at + 1)) {
        std::size_t p = at + 7;
        while (p < text.size() && IsSpace(text[p])) ++p;
        const std::size_t name = p;
        while (p < text.size() && !IsSpace(text[p])) ++p;
        if (!text.substr(name, p - name).ends_with(suffix)) continue;
        while (p < text.size() && IsSpace(text[p])) ++p;
        long long value = -1;
        for (; p < text.size() && IsDigit(text[p]); ++p)
            value = value < 0 ? text[p] - '0' : std::min(value * 10 + (text[p] - '0'), 1LL << 40);
        return value;
    }
    return -1;
}

// "#define", maybe after white space.
bool LooksLikeXbm(std::span<const std::uint8_t> head) {
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text.substr(first).starts_with("#define");
}

// Qt's reader takes the text in pieces: a line, or 299 bytes of a longer
// one. It reads a value only when all four characters of "0xHH" lie in one
// piece (one that straddles two is skipped), reads two hex digits and looks
// for the next "0x" (so "0x1ff" reads as 0x1f), and leaves white whatever
// it did not reach. The text is checked to be exactly what it reads right:
// "0x" and two hex digits, separated by commas and white space, closed by
// '}', each value inside one piece.
constexpr std::size_t kReaderPieceBytes = 299;

// Refuses data that ends before the picture's last byte, and values that
// Qt's reader would read otherwise or not at all.
void CheckXbmData(std::span<const std::uint8_t> file) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    const long long width = Defined(text, "_width"), height = Defined(text, "_height");
    if (width < 0 || height < 0) return;  // no size: the reader's to refuse
    if (width > INT_MAX || height > INT_MAX) return;  // too large: the size check refuses it
    const std::size_t open = text.find('{');
    if (open == std::string_view::npos) Fail(kEndsEarly);
    // The reader starts at the first "0x" of the file after its size.
    if (text.substr(0, open).find("0x") != std::string_view::npos)
        Fail("the X bitmap's data is damaged (a value before its opening brace)");
    const long long needed = (width + 7) / 8 * height;
    long long values = 0;
    std::size_t pieceStart = 0, pieceEnd = 0;  // the reader's piece that holds p
    for (std::size_t p = open + 1;; ++p) {
        if (p >= text.size()) Fail(kEndsEarly);  // no closing brace: cut short
        const char c = text[p];
        if (c == '}') break;
        if (IsSpace(c) || c == ',') continue;
        if (text.substr(p, 2) != "0x" || p + 4 > text.size() || !IsHexDigit(text[p + 2]) || !IsHexDigit(text[p + 3]))
            Fail(p + 4 > text.size() ? std::string(kEndsEarly)
                                     : "the X bitmap's data is damaged (something other than a value 0x00 to 0xff)");
        if (p + 4 < text.size()) {
            const char next = text[p + 4];
            if (IsHexDigit(next)) Fail("the X bitmap's data is damaged (a value above 0xff)");
            if (!IsSpace(next) && next != ',' && next != '}')
                Fail("the X bitmap's data is damaged (something other than a value 0x00 to 0xff)");
        }
        while (pieceEnd <= p) {
            pieceStart = pieceEnd;
            const std::size_t newline = text.find('\n', pieceStart);
            pieceEnd = std::min({newline == std::string_view::npos ? text.size() : newline + 1, pieceStart + kReaderPieceBytes, text.size()});
        }
        if (values < needed && p + 4 > pieceEnd)
            Fail("the X bitmap has a line too long for the reader (a value split between its 299-byte pieces)");
        ++values;
        p += 3;
    }
    if (values < needed) Fail(kEndsEarly);
}

}  // namespace

extern const TPictureFormat kXbmFormat{"X bitmap", LooksLikeXbm, nullptr, CheckXbmData, nullptr};
