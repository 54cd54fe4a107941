/*
 * Feeds qpdf from a TByteSource through one window of at most 64 KB. Reads go through Fill, which
 * reloads the window only when position_ lies outside it, while seek, rewind and unreadCh merely
 * move position_. A failed read is kept for the caller and reaches qpdf as a plain
 * std::runtime_error.
 */
#include "formats/pdf/pdf_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;

}  // namespace

TPdfInput::TPdfInput(TByteSource& source) : source_(source), size_(source.Remaining().value_or(0)), window_(kWindowBytes) {}

bool TPdfInput::Fill() {
    if (position_ < 0 || static_cast<std::uint64_t>(position_) >= size_) return false;
    const auto at = static_cast<std::uint64_t>(position_);
    if (at >= windowStart_ && at < windowStart_ + windowSize_) return true;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - at));
    std::optional<std::size_t> got;
    try {
        got = source_.ReadAt(at, window_.data(), want);
        if (!got) throw std::logic_error("a PDF is read from a source that reads at offsets");
    } catch (...) {
        // The first failure is kept and never cleared, so each later refill throws as well, even
        // if the source would read again.
        if (!failure_) failure_ = std::current_exception();
    }
    if (failure_) throw std::runtime_error("reading the PDF file failed");
    windowStart_ = at;
    windowSize_ = *got;
    return windowSize_ > 0;
}

size_t TPdfInput::read(char* buffer, size_t length) {
    last_offset = position_;
    std::size_t done = 0;
    while (done < length && Fill()) {
        const std::size_t offset = static_cast<std::size_t>(static_cast<std::uint64_t>(position_) - windowStart_);
        const std::size_t n = std::min(length - done, windowSize_ - offset);
        std::memcpy(buffer + done, window_.data() + offset, n);
        done += n;
        position_ += static_cast<qpdf_offset_t>(n);
    }
    return done;
}

qpdf_offset_t TPdfInput::findAndSkipNextEOL() {
    // The offset of the next end of line, past which the position is left
    // with every end-of-line byte that follows it; the file's size at its end.
    qpdf_offset_t eol = -1;
    char c = 0;
    while (read(&c, 1) == 1) {
        if (c == '\r' || c == '\n') {
            if (eol < 0) eol = position_ - 1;
        } else if (eol >= 0) {
            // The byte that ended the run was read too, so it is given back: from the start of
            // "ab", CR, LF, "c" the result is 2 and the position is left at 4.
            --position_;
            return eol;
        }
    }
    return eol >= 0 ? eol : static_cast<qpdf_offset_t>(size_);
}

void TPdfInput::seek(qpdf_offset_t offset, int whence) {
    qpdf_offset_t base = 0;
    if (whence == SEEK_CUR) base = position_;
    else if (whence == SEEK_END) base = static_cast<qpdf_offset_t>(size_);
    // The first test keeps the sum from overflowing. An offset past the end is accepted: Fill then
    // finds nothing and read returns 0.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        throw std::runtime_error("the PDF file points before its start");
    position_ = base + offset;
}

void TPdfInput::unreadCh(char) {
    if (position_ > 0) --position_;
}
