// The chain of a TIFF's directories read by hand, not by libtiff: only each
// directory's entry count, its subfile type and its link to the next are
// needed, and libtiff would read and check every tag of every directory (and
// give up on the whole chain at the first damaged one, where here only that
// page is refused when it is decoded).
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/format_detail.h"
#include "formats/page_error.h"
#include "formats/tiff/tiff_pages.h"

namespace {

// libtiff refuses a directory of more entries as damaged: so does the walk,
// before reading them.
constexpr std::uint64_t kMostEntries = 4096;

constexpr std::uint16_t kNewSubfileType = 254;
constexpr std::uint16_t kSubfileType = 255;
constexpr std::uint32_t kReducedImage = 1;    // NewSubfileType's bit 0
constexpr std::uint32_t kOldReducedImage = 2;  // SubfileType's value for the same

std::uint64_t Number(const std::uint8_t* p, int bytes, bool bigEndian) {
    std::uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) value |= static_cast<std::uint64_t>(p[bigEndian ? bytes - 1 - k : k]) << (8 * k);
    return value;
}

// Exactly size bytes at offset, or false when the source ends first.
bool ReadExactly(TByteSource& source, std::uint64_t offset, void* buffer, std::size_t size) {
    const std::optional<std::size_t> got = source.ReadAt(offset, buffer, size);
    if (!got) throw std::logic_error("TIFF pages are read from a source that reads at offsets");
    return *got == size;
}

}  // namespace

TTiffPageWalk::TTiffPageWalk(TByteSource& source) : source_(source) {
    std::uint8_t head[16] = {};
    const std::optional<std::size_t> got = source.ReadAt(0, head, sizeof head);
    if (!got) throw std::logic_error("TIFF pages are read from a source that reads at offsets");
    const bool little = *got >= 4 && head[0] == 'I' && head[1] == 'I' && head[3] == 0 && (head[2] == 42 || head[2] == 43);
    const bool big = *got >= 4 && head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    if (!little && !big) Fail("not a TIFF file");
    bigEndian_ = big;
    big_ = Number(head + 2, 2, bigEndian_) == 43;
    if (*got < (big_ ? 16u : 8u)) Fail(kEndsEarly);
    if (big_ && (Number(head + 4, 2, bigEndian_) != 8 || Number(head + 6, 2, bigEndian_) != 0)) Fail("the BigTIFF header is damaged");
    next_ = big_ ? Number(head + 8, 8, bigEndian_) : Number(head + 4, 4, bigEndian_);
    if (next_ == 0) Fail("the TIFF file has no pages");
}

std::optional<TTiffPage> TTiffPageWalk::Next() {
    while (next_ != 0) {
        const std::uint64_t at = next_;
        next_ = 0;  // a throw below ends the walk
        const int page = pages_ + 1;  // the page it would be
        if (!seen_.insert(at).second) Fail("its pages loop");
        if (seen_.size() > kMostDirectories)
            Fail("more than " + std::to_string(kMostDirectories) + " pages, more than reading allows");
        const int countBytes = big_ ? 8 : 2, entryBytes = big_ ? 20 : 12, linkBytes = big_ ? 8 : 4;
        std::uint8_t countField[8] = {};
        if (!ReadExactly(source_, at, countField, static_cast<std::size_t>(countBytes)))
            throw TPageError(page, "the file ends before its directory");
        const std::uint64_t count = Number(countField, countBytes, bigEndian_);
        if (count == 0 || count > kMostEntries)
            throw TPageError(page, "its directory is damaged (" + std::to_string(count) + " entries)");
        std::vector<std::uint8_t> entries(count * static_cast<std::uint64_t>(entryBytes) + static_cast<std::uint64_t>(linkBytes));
        if (!ReadExactly(source_, at + static_cast<std::uint64_t>(countBytes), entries.data(), entries.size()))
            throw TPageError(page, "the file ends inside its directory");
        bool reduced = false;
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint8_t* entry = entries.data() + k * static_cast<std::uint64_t>(entryBytes);
            const auto tag = static_cast<std::uint16_t>(Number(entry, 2, bigEndian_));
            if (tag != kNewSubfileType && tag != kSubfileType) continue;
            // A SHORT or LONG, held in the entry itself: its first bytes.
            const std::uint64_t type = Number(entry + 2, 2, bigEndian_);
            const std::uint8_t* value = entry + 4 + (big_ ? 8 : 4);
            const std::uint64_t number = type == 3 ? Number(value, 2, bigEndian_) : type == 4 ? Number(value, 4, bigEndian_) : 0;
            if (tag == kNewSubfileType) reduced |= (number & kReducedImage) != 0;
            else reduced |= number == kOldReducedImage;
        }
        next_ = Number(entries.data() + count * static_cast<std::uint64_t>(entryBytes), linkBytes, bigEndian_);
        if (!reduced) return TTiffPage{++pages_, at};
    }
    return std::nullopt;
}

std::vector<TTiffPage> AllTiffPages(TByteSource& source) {
    TTiffPageWalk walk(source);
    std::vector<TTiffPage> pages;
    while (const std::optional<TTiffPage> page = walk.Next()) pages.push_back(*page);
    return pages;
}
