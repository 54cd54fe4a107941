#include "core/line_index.h"

#include <algorithm>
#include <utility>

void TLineIndex::Append(std::string key) {
    if (!stale_) lines_[key].push_back(Count());
    keys_.push_back(std::move(key));
}

void TLineIndex::Replace(int first, int removed, std::vector<std::string> keys) {
    const auto at = keys_.begin() + first;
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
    keys_.erase(at, at + removed);
    keys_.insert(keys_.begin() + first, std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
    stale_ = true;
}

int TLineIndex::First(const std::string& key) const {
    if (stale_) Rebuild();
    const auto found = lines_.find(key);
    return found == lines_.end() ? -1 : found->second.front();
}

void TLineIndex::Unlink(const std::string& key, int line) {
    const auto found = lines_.find(key);
    auto& lines = found->second;
    lines.erase(std::lower_bound(lines.begin(), lines.end(), line));
    if (lines.empty()) lines_.erase(found);
}

void TLineIndex::Link(const std::string& key, int line) {
    auto& lines = lines_[key];
    lines.insert(std::lower_bound(lines.begin(), lines.end(), line), line);
}

void TLineIndex::Rebuild() const {
    lines_.clear();
    for (int line = 0; line < Count(); ++line) lines_[keys_[static_cast<std::size_t>(line)]].push_back(line);
    stale_ = false;
}
