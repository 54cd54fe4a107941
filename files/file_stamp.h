#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// What tells one state of a file from another without reading it: which
// file the name leads to, its size, and when its data or its entry last
// changed. A picture read earlier is still the file's picture while its
// stamp is the same (a file rewritten in place, or replaced by another under
// its name, gets another).
//
// Copyable.
struct TFileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of the file that path names (links followed), or nullopt when it
// cannot be looked at (gone, no permission). Reads nothing of the file and
// never blocks on it.
std::optional<TFileStamp> StampOf(const QString& path);
