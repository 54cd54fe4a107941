/*
 * Finds lines through a hash set whose entries hold a line number and a hash, so that comparing
 * keys reads their text back from the store. An entry can thus be found only while its line still
 * holds the key it was indexed under, which fixes the order of steps in each edit. Further lines
 * with the same key go to later_. While the index is stale, edits change the store alone, and the
 * next First rebuilds both tables.
 */
#include "core/lists/line_index.h"

#include <algorithm>
#include <boost/container_hash/hash.hpp>
#include <utility>

TLineIndex::TLineIndex() : keys_(std::make_unique<TLineStore>()), entries_(NewEntries()) {}

// The entries compare through a pointer to their own store, so a copy starts with an empty table
// bound to its new store and is marked stale.
TLineIndex::TLineIndex(const TLineIndex& other)
    : keys_(std::make_unique<TLineStore>(*other.keys_)), entries_(NewEntries()), stale_(true) {}

TLineIndex& TLineIndex::operator=(const TLineIndex& other) {
    // The copy is complete before it is moved in, so an exception while copying leaves this index
    // as it was.
    if (this != &other) *this = TLineIndex(other);
    return *this;
}

TLineIndex::TLineIndex(TLineIndex&&) noexcept = default;
TLineIndex& TLineIndex::operator=(TLineIndex&&) noexcept = default;
TLineIndex::~TLineIndex() = default;

TLineIndex::TProbe TLineIndex::Probe(std::string_view key) {
    return {key, static_cast<std::uint32_t>(boost::hash<std::string_view>{}(key))};
}

TLineIndex::TEntries TLineIndex::NewEntries() const { return TEntries(0, THash{}, TEqual{keys_.get()}); }

void TLineIndex::Append(std::string_view key) {
    keys_->Append(key);
    if (!stale_) Link(Count() - 1);
}

void TLineIndex::Replace(int first, int removed, const std::vector<std::string>& keys) {
    if (static_cast<std::size_t>(removed) == keys.size()) {
        for (int k = 0; k < removed; ++k) {
            const int line = first + k;
            const std::string& key = keys[static_cast<std::size_t>(k)];
            if (Key(line) == key) continue;
            // Unlink must find the old text still in the store, and Link reads the new text from
            // it, so Set has to stand between them.
            if (!stale_) Unlink(Key(line), line);
            keys_->Set(line, key);
            if (!stale_) Link(line);
        }
        return;
    }
    keys_->Replace(first, removed, keys);
    stale_ = true;
}

int TLineIndex::First(std::string_view key) const {
    if (stale_) Rebuild();
    const auto found = entries_.find(Probe(key));
    return found == entries_.end() ? -1 : found->first;
}

// REQUIRES: line holds key, and is indexed.
void TLineIndex::Unlink(std::string_view key, int line) {
    const auto found = entries_.find(Probe(key));
    const auto more = later_.empty() ? later_.end() : later_.find(std::string(key));
    if (found->first != line) {
        std::vector<int>& lines = more->second;
        lines.erase(std::lower_bound(lines.begin(), lines.end(), line));
        // No empty vector stays behind: a key found in later_ has at least one further line, which
        // front() below relies on.
        if (lines.empty()) later_.erase(more);
    } else if (more == later_.end()) {
        entries_.erase(found);
    } else {
        std::vector<int>& lines = more->second;
        found->first = lines.front();
        lines.erase(lines.begin());
        if (lines.empty()) later_.erase(more);
    }
}

void TLineIndex::Link(int line) const {
    const std::string_view key = Key(line);
    const auto [found, added] = entries_.insert(TEntry{line, Probe(key).hash});
    if (added) return;
    // Changing first inside the set is sound because both lines hold the same key, so hash and
    // equality stay the same.
    if (line < found->first) std::swap(line, found->first);
    std::vector<int>& lines = later_[std::string(key)];
    lines.insert(std::lower_bound(lines.begin(), lines.end(), line), line);
}

void TLineIndex::Rebuild() const {
    entries_.clear();
    later_.clear();
    entries_.reserve(static_cast<std::size_t>(Count()));
    // In ascending order, each repeated key's line goes at the end of its vector and nothing is
    // shifted.
    for (int line = 0; line < Count(); ++line) Link(line);
    stale_ = false;
}
