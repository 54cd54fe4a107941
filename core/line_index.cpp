/*
 * Keeps the keys in line order beside a hash map from each key to the lines that hold it. Edits
 * change the keys at once but touch the map only while it is current; a stale map is left alone
 * until First rebuilds it. That lookup therefore writes mutable members, and const calls from
 * several threads need a lock around them.
 */
#include "core/line_index.h"

#include <algorithm>
#include <utility>

void TLineIndex::Append(std::string key) {
    // Linked before the push, while Count() is still the new line's number and key has not been
    // moved from.
    if (!stale_) Link(key, Count());
    keys_.push_back(std::move(key));
}

void TLineIndex::Replace(int first, int removed, std::vector<std::string> keys) {
    if (static_cast<std::size_t>(removed) == keys.size()) {
        for (int k = 0; k < removed; ++k) {
            std::string& slot = keys_[static_cast<std::size_t>(first + k)];
            std::string& key = keys[static_cast<std::size_t>(k)];
            if (slot == key) continue;
            if (!stale_) {
                Unlink(slot, first + k);
                Link(key, first + k);
            }
            slot = std::move(key);
        }
        return;
    }
    const auto at = keys_.begin() + first;
    keys_.erase(at, at + removed);
    keys_.insert(keys_.begin() + first, std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
    stale_ = true;
}

int TLineIndex::First(const std::string& key) const {
    if (stale_) Rebuild();
    const auto found = lines_.find(key);
    return found == lines_.end() ? -1 : found->second.first;
}

void TLineIndex::Unlink(const std::string& key, int line) {
    const auto found = lines_.find(key);
    TLines& lines = found->second;
    if (lines.first != line) {
        lines.later.erase(std::lower_bound(lines.later.begin(), lines.later.end(), line));
    } else if (lines.later.empty()) {
        lines_.erase(found);
    } else {
        lines.first = lines.later.front();
        lines.later.erase(lines.later.begin());
    }
}

void TLineIndex::Link(const std::string& key, int line) const {
    const auto [found, added] = lines_.try_emplace(key, TLines{line, {}});
    if (added) return;
    TLines& lines = found->second;
    if (line < lines.first) std::swap(line, lines.first);
    lines.later.insert(std::lower_bound(lines.later.begin(), lines.later.end(), line), line);
}

void TLineIndex::Rebuild() const {
    lines_.clear();
    for (int line = 0; line < Count(); ++line) Link(keys_[static_cast<std::size_t>(line)], line);
    stale_ = false;
}
