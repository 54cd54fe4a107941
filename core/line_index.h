#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// Finds the first line that holds a given key, in O(1) on average however
// many lines there are. Keys are whatever the owner compares by (a list that
// ignores letter case stores case-folded keys). Lines are numbered from 0.
//
// Appends and same-size replacements keep the index current as they go; a
// replacement that changes the number of lines renumbers every later line, so
// the index is rebuilt once, at the next lookup, instead of at every edit.
//
// Copyable.
class TLineIndex {
public:
    int Count() const { return static_cast<int>(keys_.size()); }
    const std::string& Key(int line) const { return keys_[static_cast<std::size_t>(line)]; }

    void Append(std::string key);
    // Replaces removed lines from first on by keys.
    // REQUIRES: 0 <= first, removed >= 0, first + removed <= Count().
    void Replace(int first, int removed, std::vector<std::string> keys);
    // The first line whose key equals key, or -1.
    int First(const std::string& key) const;

private:
    void Unlink(const std::string& key, int line);
    void Link(const std::string& key, int line) const;  // touches only the mutable map
    void Rebuild() const;

    // The lines that hold one key. Most keys are on one line only, which
    // then costs no allocation beyond the map's own node.
    struct TLines {
        int first = 0;
        std::vector<int> later;  // ascending, all after first
    };

    std::vector<std::string> keys_;
    mutable std::unordered_map<std::string, TLines> lines_;
    mutable bool stale_ = false;
};
