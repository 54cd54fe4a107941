#include "formats/picture_formats.h"

#include <algorithm>

// The table: a format is its own file (NAME_format.cpp, defining its row;
// icons and cursors share one) and one entry here. Rows are tried in this
// order; no two recognise the same bytes.
extern const TPictureFormat kBitmapFormat, kPngFormat, kJpegFormat, kGifFormat, kNetpbmFormat, kXbmFormat,
    kIconFormat, kCursorFormat, kXpmFormat, kPlainPbmFormat, kTiffFormat, kPdfFormat;

namespace {

// PDF only where qpdf is built in (not in the fuzz targets: see CMakeLists.txt).
const TPictureFormat* const kRows[] = {&kBitmapFormat, &kPngFormat, &kJpegFormat, &kGifFormat, &kNetpbmFormat, &kXbmFormat, &kIconFormat,
                                       &kCursorFormat, &kXpmFormat, &kPlainPbmFormat, &kTiffFormat,
#ifdef BLACKSQUARES_PDF
                                       &kPdfFormat
#endif
};

// ASCII letters only, whatever the locale says of others.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool SameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::span<const TPictureFormat* const> PictureFormats() { return kRows; }

const TPictureFormat* FormatOf(std::span<const std::uint8_t> head, std::string_view extension) {
    for (const TPictureFormat* format : kRows)
        if (format->recognise(head)) return format;
    if (extension.empty()) return nullptr;
    for (const TPictureFormat* format : kRows)
        if (format->fallbackExtension && SameLetters(extension, format->fallbackExtension)) return format;
    return nullptr;
}
