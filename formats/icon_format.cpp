// Windows icons and cursors (the same files but for the directory's type
// and what its entries hold in place of the colour depth: the hot spot),
// decoded by Qt's reader once the directory's entry that it reads agrees
// with the bitmap it points to: where a side in the directory differs from
// the bitmap's own, the reader takes the directory's and reads the bitmap's
// rows sheared.
#include <cstdint>
#include <span>
#include <string>

#include "formats/format_detail.h"
#include "formats/picture_formats.h"

namespace {

constexpr std::size_t kDirectoryHeaderBytes = 6, kEntryBytes = 16;
// The bitmap info headers, from the first Windows one to version 5.
constexpr std::uint32_t kSmallestInfoHeader = 40, kLargestInfoHeader = 124;

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

constexpr std::uint8_t kIconType = 1, kCursorType = 2;

// Reserved 0, the type, at least one entry.
bool LooksLikeDirectory(std::span<const std::uint8_t> head, std::uint8_t type) {
    return head.size() >= kDirectoryHeaderBytes && head[0] == 0 && head[1] == 0 && head[2] == type && head[3] == 0 &&
           (head[4] != 0 || head[5] != 0);
}
bool LooksLikeIcon(std::span<const std::uint8_t> head) { return LooksLikeDirectory(head, kIconType); }
bool LooksLikeCursor(std::span<const std::uint8_t> head) { return LooksLikeDirectory(head, kCursorType); }

// The first entry is the picture read. A side of 0 in the directory means
// "the bitmap's own" (256 or more), and the reader then takes the bitmap's.
// what: "icon" or "cursor", as the reason names the file.
void CheckEntry(std::span<const std::uint8_t> file, const std::string& what) {
    if (file.size() < kDirectoryHeaderBytes + kEntryBytes) return;  // the reader's to refuse
    const std::span<const std::uint8_t> entry = file.subspan(kDirectoryHeaderBytes, kEntryBytes);
    const std::uint32_t offset = ReadU32(entry, 12);
    if (offset > file.size() || file.size() - offset < 12) return;
    const std::span<const std::uint8_t> bitmap = file.subspan(offset);
    const std::uint32_t infoSize = ReadU32(bitmap, 0);
    if (infoSize < kSmallestInfoHeader || infoSize > kLargestInfoHeader) return;  // an embedded PNG, or not a bitmap
    const auto width = static_cast<std::int32_t>(ReadU32(bitmap, 4));
    const auto height = static_cast<std::int32_t>(ReadU32(bitmap, 8));  // the colours' rows, then the mask's
    if (entry[0] != 0 && width != entry[0])
        Fail("the " + what + "'s directory gives a width of " + std::to_string(entry[0]) + ", its bitmap " + std::to_string(width));
    if (entry[1] != 0 && height != 2 * entry[1])
        Fail("the " + what + "'s directory gives a height of " + std::to_string(entry[1]) + ", its bitmap " +
             (height % 2 == 0 ? std::to_string(height / 2) : std::to_string(height) + " half-rows"));
}

void CheckIconEntry(std::span<const std::uint8_t> file) { CheckEntry(file, "icon"); }
void CheckCursorEntry(std::span<const std::uint8_t> file) { CheckEntry(file, "cursor"); }

}  // namespace

extern const TPictureFormat kIconFormat{"Windows icon", LooksLikeIcon, nullptr, CheckIconEntry, nullptr};
extern const TPictureFormat kCursorFormat{"Windows cursor", LooksLikeCursor, nullptr, CheckCursorEntry, nullptr};
