/*
 * Splits a netpbm byte stream into characters and numbers, or hands it on raw. Every read goes
 * through one byte of lookahead, next_, which has already left reader_; clearing peeked_ is what
 * consumes it.
 */
#include "formats/plain_text.h"

#include <algorithm>

#include "formats/format_detail.h"

bool TPlainText::Peek(std::uint8_t& c) {
    if (!peeked_) peeked_ = reader_.Read(&next_, 1) == 1;
    c = next_;
    return peeked_;
}

bool TPlainText::Byte(std::uint8_t& c) {
    if (!Peek(c)) return false;
    peeked_ = false;
    return true;
}

void TPlainText::SkipBlanks() {
    std::uint8_t c = 0;
    while (Peek(c)) {
        if (IsSpace(c)) {
            peeked_ = false;
        } else if (c == '#') {
            while (Peek(c) && c != '\n' && c != '\r') peeked_ = false;
        } else {
            return;
        }
    }
}

bool TPlainText::AtEnd() {
    SkipBlanks();
    std::uint8_t c = 0;
    return !Peek(c);
}

bool TPlainText::Char(std::uint8_t& c) {
    SkipBlanks();
    return Byte(c);
}

bool TPlainText::Number(std::uint64_t& value) {
    std::uint8_t c = 0;
    if (!Char(c) || !IsDigit(c)) return false;
    value = c - '0';
    while (Peek(c) && IsDigit(c)) {
        peeked_ = false;
        value = std::min<std::uint64_t>(value * 10 + (c - '0'), 1ull << 40);  // too large either way; no overflow
    }
    // The ending character is only peeked, so a Read straight after starts with it; "12a" gives
    // false.
    return !Peek(c) || IsSpace(c) || c == '#';
}

std::size_t TPlainText::Read(void* buffer, std::size_t size) {
    if (size == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t taken = 0;
    // The peeked byte comes before whatever reader_ still holds, so it must go out first.
    if (peeked_) {
        out[0] = next_;
        peeked_ = false;
        taken = 1;
    }
    return taken + reader_.Read(out + taken, size - taken);
}

std::optional<std::uint64_t> TPlainText::Remaining() const {
    const std::optional<std::uint64_t> unread = source_.Remaining();
    if (!unread) return std::nullopt;
    // With 36 bytes unread in the source, 63 buffered and one peeked, 100 are left.
    return *unread + reader_.Buffered() + (peeked_ ? 1 : 0);
}
