#pragma once

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/lists/line_store.h"

// Finds the first line that holds a given key, in O(1) on average however
// many lines there are. Keys are whatever the owner compares by (a list that
// ignores letter case stores case-folded keys). Lines are numbered from 0.
//
// Appends and same-size replacements keep the index current as they go; a
// replacement that changes the number of lines renumbers every later line, so
// the index is rebuilt once, at the next lookup, instead of at every edit.
//
// Copyable (a copy is indexed anew) and cheap to move.
class TLineIndex {
public:
    TLineIndex();
    TLineIndex(const TLineIndex& other);
    TLineIndex& operator=(const TLineIndex& other);
    TLineIndex(TLineIndex&&) noexcept;
    TLineIndex& operator=(TLineIndex&&) noexcept;
    ~TLineIndex();

    int Count() const { return keys_->Count(); }
    // Valid until the next change of the index.
    std::string_view Key(int line) const { return (*keys_)[line]; }

    void Append(std::string_view key);
    // Replaces removed lines from first on by keys.
    // REQUIRES: 0 <= first, removed >= 0, first + removed <= Count().
    void Replace(int first, int removed, const std::vector<std::string>& keys);
    // Leaves the lines unindexed until the next lookup, which indexes them
    // all at once: for a long run of appends with no lookup between them.
    void Defer() { stale_ = true; }
    // The first line whose key equals key, or -1.
    int First(std::string_view key) const;

private:
    // One entry per distinct key: the first line that holds it, and 32 bits
    // of the key's hash. The key itself is read from that line, so an entry
    // is 8 bytes, and growing the table rehashes no strings.
    struct TEntry {
        mutable int first;  // another line with the same key may take over
        std::uint32_t hash;
    };
    struct TProbe {
        std::string_view key;
        std::uint32_t hash;
    };
    struct THash {
        using is_transparent = void;
        std::size_t operator()(const TEntry& e) const { return e.hash; }
        std::size_t operator()(const TProbe& p) const { return p.hash; }
    };
    struct TEqual {
        using is_transparent = void;
        const TLineStore* keys;
        bool operator()(const TEntry& a, const TEntry& b) const { return (*keys)[a.first] == (*keys)[b.first]; }
        bool operator()(const TProbe& p, const TEntry& e) const { return p.key == (*keys)[e.first]; }
        bool operator()(const TEntry& e, const TProbe& p) const { return p.key == (*keys)[e.first]; }
    };
    using TEntries = boost::unordered_flat_set<TEntry, THash, TEqual>;

    static TProbe Probe(std::string_view key);
    TEntries NewEntries() const;  // empty, comparing by this index's keys
    void Unlink(std::string_view key, int line);
    void Link(int line) const;  // indexes line's key; touches only the mutable tables
    void Rebuild() const;

    // On the heap, so that the entries' comparison can hold its address
    // across a move of the index.
    std::unique_ptr<TLineStore> keys_;
    mutable TEntries entries_;
    // The lines after the first that hold a key, ascending; most keys are on
    // one line only and have none.
    mutable boost::unordered_flat_map<std::string, std::vector<int>> later_;
    mutable bool stale_ = false;
};
