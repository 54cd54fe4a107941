#include "formats/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/picture/user_error.h"

std::size_t TMemorySource::Read(void* buffer, std::size_t size) {
    const std::size_t count = std::min(size, bytes_.size() - position_);
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

std::size_t TFileSource::Read(void* buffer, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t n = ::read(descriptor_, out + total, size - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw TUserError(std::string("reading failed: ") + std::strerror(errno));
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    read_ += total;
    return total;
}

std::size_t TBufferedReader::Read(void* buffer, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        if (begin_ == end_) {
            // Large requests go straight through, past the buffer.
            if (size - total >= buffer_.size()) {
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
