/*
 * Gives reads one contract: a short count means the end, and a failure is an exception. File reads
 * go through ReadDescriptor, whose loop joins partial reads, then ReadOrThrow, which turns its -1
 * into TUserError. Memory reads are clamped copies. TBufferedReader sits above a source and leans
 * on that contract when it passes a large request straight through.
 */
#include "formats/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/picture/user_error.h"

std::optional<std::size_t> TByteSource::ReadAt(std::uint64_t, void*, std::size_t) { return std::nullopt; }

std::optional<std::size_t> TMemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    if (offset >= size_) return 0;
    // The check above keeps the subtraction from wrapping: 10 bytes, offset 8 and size 4 give 2.
    const std::size_t count = std::min(size, size_ - static_cast<std::size_t>(offset));
    // memcpy must not be given a null pointer even for 0 bytes, and an empty source may hold one.
    if (count > 0) std::memcpy(buffer, bytes_ + offset, count);
    return count;
}

std::size_t TMemorySource::Read(void* buffer, std::size_t size) {
    const std::size_t count = std::min(size, size_ - position_);
    if (count > 0) std::memcpy(buffer, bytes_ + position_, count);
    position_ += count;
    return count;
}

ssize_t ReadDescriptor(int fd, void* buffer, std::size_t size, std::optional<std::uint64_t> offset) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        // Adding total makes each round go on where the last one stopped; read moves the
        // descriptor's offset itself.
        const ssize_t n = offset ? ::pread(fd, out + total, size - total, static_cast<off_t>(*offset + total))
                                 : ::read(fd, out + total, size - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(total);
}

namespace {

std::size_t ReadOrThrow(int fd, void* buffer, std::size_t size, std::optional<std::uint64_t> offset) {
    const ssize_t got = ReadDescriptor(fd, buffer, size, offset);
    if (got < 0) throw TUserError(std::string("reading failed: ") + std::strerror(errno));
    return static_cast<std::size_t>(got);
}

}  // namespace

std::size_t TFileSource::Read(void* buffer, std::size_t size) {
    const std::size_t total = ReadOrThrow(descriptor_, buffer, size, std::nullopt);
    // Only front-to-back reads count here, so ReadAt leaves Remaining unchanged.
    read_ += total;
    return total;
}

std::optional<std::size_t> TFileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    // Past the size told at the start is the end, even if the file has grown.
    if (offset >= size_) return 0;
    // Clamped to the told size: 100 bytes wanted at 950 of 1000 become 50.
    return ReadOrThrow(descriptor_, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset)), offset);
}

std::size_t TBufferedReader::Read(void* buffer, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        if (begin_ == end_) {
            // Large requests go straight through, past the buffer.
            if (size - total >= buffer_.size()) {
                // The buffer is empty here, so no byte is overtaken.
                total += source_.Read(out + total, size - total);
                break;
            }
            begin_ = 0;
            end_ = source_.Read(buffer_.data(), buffer_.size());
            if (end_ == 0) break;
        }
        const std::size_t count = std::min(size - total, end_ - begin_);
        std::memcpy(out + total, buffer_.data() + begin_, count);
        begin_ += count;
        total += count;
    }
    return total;
}
