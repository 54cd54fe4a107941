// X bitmaps, decoded by Qt's reader once the file is known to hold every
// byte its width and height call for: that reader leaves the bytes that are
// missing white.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>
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

// Refuses data that ends before the picture's last byte.
void CheckXbmData(std::span<const std::uint8_t> file) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    const long long width = Defined(text, "_width"), height = Defined(text, "_height");
    if (width < 0 || height < 0) return;  // no size: the reader's to refuse
    if (width > INT_MAX || height > INT_MAX) return;  // too large: the size check refuses it
    const std::size_t open = text.find('{');
    if (open == std::string_view::npos) Fail(kEndsEarly);
    const long long needed = (width + 7) / 8 * height;
    long long values = 0;
    bool inValue = false;
    for (std::size_t p = open + 1; p < text.size() && values < needed; ++p) {
        const char c = text[p];
        if (c == '}') break;
        const bool part = IsHexDigit(c) || c == 'x' || c == 'X';
        if (part && !inValue) ++values;
        inValue = part;
    }
    if (values < needed) Fail(kEndsEarly);
}

}  // namespace

extern const TPictureFormat kXbmFormat{"X bitmap", LooksLikeXbm, nullptr, CheckXbmData, nullptr};
