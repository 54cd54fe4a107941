/*
 * Takes a file's identity, size and times from one stat call, as plain integers that compare field
 * by field.
 */
#include "files/file_stamp.h"

#include <sys/stat.h>

#include "files/file_name_bytes.h"

std::optional<TFileStamp> StampOf(const QString& path) {
    struct stat info {};
    if (::stat(FileNameBytes(path).constData(), &info) != 0) return std::nullopt;
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2000000005.
    constexpr std::int64_t kNsPerS = 1000000000;
    return TFileStamp{
        .device = static_cast<std::uint64_t>(info.st_dev),
        .inode = static_cast<std::uint64_t>(info.st_ino),
        .size = static_cast<std::int64_t>(info.st_size),
        .modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNsPerS + info.st_mtim.tv_nsec,
        .changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * kNsPerS + info.st_ctim.tv_nsec,
    };
}
