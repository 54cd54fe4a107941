#pragma once

#include <QByteArray>
#include <cstdint>
#include <string>
#include <utility>

// A descriptor that this program opened, closed on every way out. Move-only.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd = -1) : fd_(fd) {}
    ~TFileDescriptor();
    TFileDescriptor(TFileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&&) = delete;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Gives up the descriptor: the caller closes it.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Everything left to read on fd, after the bytes already read (start): a
// regular file's buffer sized from the file at once, a pipe's grown as bytes
// come, never past limit and one more byte that shows it was passed. Empty
// when there is nothing. Throws TUserError: tooLarge when there are more
// than limit bytes in all (a regular file's size says so before anything is
// read), the system's reason when reading fails ("standard input is closed"
// for a closed standard input); std::bad_alloc when memory runs out.
// REQUIRES: 0 < limit < 2^31 (a QByteArray's size).
QByteArray ReadAllUpTo(int fd, std::int64_t limit, const std::string& tooLarge, QByteArray start = {});
