#pragma once

#include <cstdint>
#include <string>

#include "files/file_descriptor.h"

// A file opened for reading only if it is a regular file with something in
// it, decided without blocking: the open does not wait (a FIFO with no writer
// would), and nothing is read before the kind of file is known.
// Move-only: it owns the descriptor.
class TRegularFile {
public:
    // Opens path. Throws TUserError with the reason in plain words,
    // without the path: "no such file", "it is a folder, not a file", "not a
    // regular file (a FIFO)", "the links lead around in a loop", "the file is
    // empty" (as a TNotAPicture: nothing in it is any picture), or the
    // system's own reason (permission denied, ...).
    explicit TRegularFile(const std::string& path);

    int Descriptor() const { return descriptor_.Get(); }
    std::uint64_t Size() const { return size_; }
    // Gives up the descriptor: the caller closes it.
    int Release() { return descriptor_.Release(); }

private:
    TFileDescriptor descriptor_;
    std::uint64_t size_ = 0;
};
