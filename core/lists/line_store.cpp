/*
 * Adds each new text at the end of one buffer and records its span; the bytes of replaced lines
 * are only counted as unused. Drop does the counting and may pack the buffer, so callers run it
 * last, when spans_ lists just the lines in use.
 */
#include "core/lists/line_store.h"

#include <utility>

TLineStore::TSpan TLineStore::Store(std::string_view text) {
    const TSpan span{text_.size(), text.size()};
    text_.append(text);
    return span;
}

void TLineStore::Drop(TSpan span) {
    unused_ += span.size;
    // A buffer of 100,000 bytes is rewritten once more than 54,096 are unused; one of up to 8192
    // bytes never is.
    if (unused_ <= text_.size() / 2 + 4096) return;
    // Mostly replaced text: rewrite the buffer with the lines in use only.
    std::string kept;
    kept.reserve(text_.size() - unused_);
    for (TSpan& s : spans_) {
        const std::size_t offset = kept.size();
        kept.append(text_, s.offset, s.size);
        s.offset = offset;
    }
    text_ = std::move(kept);
    unused_ = 0;
}

void TLineStore::Append(std::string_view line) { spans_.push_back(Store(line)); }

void TLineStore::Set(int line, std::string_view text) {
    TSpan& span = spans_[static_cast<std::size_t>(line)];
    const TSpan old = span;
    span = Store(text);
    Drop(old);
}

void TLineStore::Replace(int first, int removed, const std::vector<std::string>& lines) {
    const auto at = spans_.begin() + first;
    std::size_t dropped = 0;
    for (auto s = at; s != at + removed; ++s) dropped += s->size;
    spans_.erase(at, at + removed);
    std::vector<TSpan> added;
    added.reserve(lines.size());
    for (const std::string& line : lines) added.push_back(Store(line));
    spans_.insert(spans_.begin() + first, added.begin(), added.end());
    // Drop uses only the size, so one span can stand for all the removed lines.
    Drop({0, dropped});
}
