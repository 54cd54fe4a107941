#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Lines of text kept in one character buffer, each line a span of it.
// Growing a vector of strings moves every string one by one; growing this
// moves bytes in bulk, and a line costs its bytes and 16 more.
//
// A replaced line's old bytes stay in the buffer until they outweigh the
// lines still in use; then the buffer is rewritten once.
//
// Copyable.
class TLineStore {
public:
    int Count() const { return static_cast<int>(spans_.size()); }
    // Valid until the next change of the store.
    // REQUIRES: 0 <= line < Count().
    std::string_view operator[](int line) const {
        const TSpan span = spans_[static_cast<std::size_t>(line)];
        return {text_.data() + span.offset, span.size};
    }

    void Append(std::string_view line);
    // REQUIRES: 0 <= line < Count(); text does not point into this store.
    void Set(int line, std::string_view text);
    // Replaces removed lines from first on by lines.
    // REQUIRES: 0 <= first, removed >= 0, first + removed <= Count().
    void Replace(int first, int removed, const std::vector<std::string>& lines);

    // The buffer's bytes, replaced lines' old bytes included: at most about
    // twice the bytes of the lines in use, and a few KB more.
    std::size_t BufferBytes() const { return text_.size(); }

private:
    struct TSpan {
        std::size_t offset;
        std::size_t size;
    };
    TSpan Store(std::string_view text);
    void Drop(TSpan span);

    std::string text_;
    std::deque<TSpan> spans_;  // grows without moving the spans it holds
    std::size_t unused_ = 0;  // bytes of text_ that no span refers to
};
