// X bitmaps, decoded by Qt's reader once the file is known to hold every
// byte its width and height call for, each written so that the reader reads
// it as written: that reader leaves what it misses white.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/format_detail.h"
#include "formats/picture_formats.h"

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Qt's reader takes the first line that starts with '#' as the width and
// the line after it as the height, whatever they name, and reads lines of
// fewer than 299 bytes within the first 4,096 to find them. Each must be
// "#define NAME NUMBER", spaces or tabs between, the number the rest of the
// line but for its last byte (the line break) and white space.
constexpr std::size_t kReaderLineBytes = 299, kReaderHeaderBytes = 4096;
constexpr long long kReaderLargestSide = 32767;

struct TDefine {
    std::string_view name;
    long long value = -1;  // -1: no number that the reader takes
};

// A line as Qt's reader reads a size from it, without the byte the reader drops.
TDefine ReadDefine(std::string_view line) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto nameChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' || c == '_'; };
    TDefine define;
    if (!line.starts_with("#define")) return define;
    std::size_t p = 7, before = p;
    while (p < line.size() && blank(line[p])) ++p;
    if (p == before) return define;
    const std::size_t name = p;
    while (p < line.size() && nameChar(line[p])) ++p;
    define.name = line.substr(name, p - name);
    before = p;
    while (p < line.size() && blank(line[p])) ++p;
    if (define.name.empty() || p == before || p == line.size() || !IsDigit(line[p])) return define;
    long long value = 0;
    for (; p < line.size() && IsDigit(line[p]); ++p) value = std::min(value * 10 + (line[p] - '0'), 1LL << 40);
    for (; p < line.size(); ++p)
        if (!IsSpace(line[p])) return define;
    define.value = value;
    return define;
}

// The width and height as Qt's reader reads them, named as an X bitmap
// names them, and where the line after them starts. Throws TUserError for
// a file that does not begin so: the reader would refuse it or, with the
// two lines the other way round or a hot spot between, read it sheared.
struct TXbmSize {
    long long width, height;
    std::size_t end;
};
TXbmSize ReadXbmSize(std::string_view text) {
    const std::string reason = "the X bitmap does not begin with its size (#define NAME_width, then #define NAME_height)";
    auto lineAt = [&](std::size_t at) {
        const std::size_t newline = text.find('\n', at);
        return text.substr(at, std::min(newline == std::string_view::npos ? text.size() - at : newline + 1 - at, kReaderLineBytes));
    };
    std::size_t at = 0;
    std::string_view width = lineAt(at);
    while (width.empty() || width[0] != '#') {
        if (width.empty() || width.size() >= kReaderLineBytes || at + width.size() >= kReaderHeaderBytes) Fail(reason);
        at += width.size();
        width = lineAt(at);
    }
    if (width.size() >= kReaderLineBytes || at + width.size() >= kReaderHeaderBytes) Fail(reason);
    at += width.size();
    const std::string_view height = lineAt(at);
    if (height.empty()) Fail(reason);
    at += height.size();
    const TDefine w = ReadDefine(width.substr(0, width.size() - 1)), h = ReadDefine(height.substr(0, height.size() - 1));
    if (w.value < 0 || h.value < 0 || !w.name.ends_with("_width") || !h.name.ends_with("_height")) Fail(reason);
    return {w.value, h.value, at};
}

// The first line that starts with '#' starts with "#define", where Qt's
// reader looks for the width: comments and blank lines may come first.
bool LooksLikeXbm(std::span<const std::uint8_t> head) {
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t line = std::min(newline == std::string_view::npos ? text.size() - at : newline + 1 - at, kReaderLineBytes);
        if (text[at] == '#') return text.substr(at).starts_with("#define");
        if (line >= kReaderLineBytes || at + line >= kReaderHeaderBytes) return false;
        at += line;
    }
    return false;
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
    const auto [width, height, dataStart] = ReadXbmSize(text);
    if (width > kReaderLargestSide || height > kReaderLargestSide)
        Fail("the X bitmap's " + std::to_string(width) + " x " + std::to_string(height) + " is more than its reader takes (" +
             std::to_string(kReaderLargestSide) + " a side): a limit of the reader, not damage");
    const std::size_t open = text.find('{', dataStart);
    if (open == std::string_view::npos) Fail(kEndsEarly);
    // The reader starts at the first "0x" of the file after its size.
    if (text.substr(dataStart, open - dataStart).find("0x") != std::string_view::npos)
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
