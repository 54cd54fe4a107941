#include "files/picture_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/picture/user_error.h"
#include "files/file_descriptor.h"
#include "files/file_kind.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"
#include "formats/picture_formats.h"

namespace {

std::string TooLarge(std::int64_t limit) {
    return "more than " + std::to_string(limit) + " bytes, larger than the largest picture";
}

// What standard input is: refused when it can hold no picture.
struct stat InputKind(int fd, std::int64_t limit) {
    if (isatty(fd)) throw TUserError("standard input is a terminal, not a picture");
    struct stat info {};
    if (fstat(fd, &info) != 0) throw TUserError(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw TUserError(NotReadableReason(info.st_mode));
    if (S_ISREG(info.st_mode) && info.st_size > limit) throw TUserError(TooLarge(limit));
    return info;
}

// Reads into buffer until it is full or the input ends; how many it read.
std::size_t ReadUpTo(int fd, std::uint8_t* buffer, std::size_t size) {
    const ssize_t got = ReadDescriptor(fd, buffer, size);
    if (got < 0) throw TUserError(errno == EBADF ? "standard input is closed" : std::strerror(errno));
    return static_cast<std::size_t>(got);
}

// Standard input for a decoder of the program's own: its first bytes,
// already read to tell the format, then the rest as the decoder asks for
// it. Never more than limit bytes in all.
class TInputSource final : public TByteSource {
public:
    TInputSource(int fd, std::span<const std::uint8_t> head, std::optional<std::uint64_t> size, std::int64_t limit)
        : fd_(fd), head_(head), size_(size), limit_(static_cast<std::uint64_t>(limit)) {}

    std::size_t Read(void* buffer, std::size_t size) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        const std::size_t fromHead = std::min(size, head_.size());
        std::copy_n(head_.begin(), fromHead, out);
        head_ = head_.subspan(fromHead);
        std::size_t total = fromHead;
        if (total < size) {
            const std::size_t allowed = static_cast<std::size_t>(std::min<std::uint64_t>(size - total, limit_ + 1 - read_));
            total += ReadUpTo(fd_, out + total, allowed);
        }
        read_ += total;
        if (read_ > limit_) throw TUserError(TooLarge(static_cast<std::int64_t>(limit_)));
        return total;
    }

    std::optional<std::uint64_t> Remaining() const override {
        if (!size_) return std::nullopt;
        return *size_ > read_ ? *size_ - read_ : 0;
    }

private:
    int fd_;
    std::span<const std::uint8_t> head_;
    std::optional<std::uint64_t> size_;  // a file's, from where it was first read; none for a pipe
    std::uint64_t limit_;
    std::uint64_t read_ = 0;
};

// The rest of fd after the bytes already read, all of it.
QByteArray ReadRestOf(int fd, std::int64_t limit, QByteArray bytes) {
    try {
        bytes = ReadAllUpTo(fd, limit, TooLarge(limit), std::move(bytes));
    } catch (const std::bad_alloc&) {
        throw TUserError("not enough memory to hold the picture");
    }
    if (bytes.isEmpty()) throw TUserError("standard input is empty");
    return bytes;
}

// Standard input's picture, decoded as it comes where the program decodes
// the format itself: the file is never held whole beside its picture.
// Other formats go to Qt's readers, which take it whole.
TPixelSurface ReadInputPicture(int fd, std::int64_t limit) {
    const struct stat info = InputKind(fd, limit);
    std::uint8_t head[kFormatHeadBytes];
    const std::size_t got = ReadUpTo(fd, head, sizeof head);
    if (got == 0) throw TUserError("standard input is empty");
    const std::span<const std::uint8_t> first(head, got);
    const TPictureFormat* format = FormatOf(first);
    if (!format || !format->decode)
        return DecodePicture(ReadRestOf(fd, limit, QByteArray(reinterpret_cast<const char*>(head), static_cast<qsizetype>(got))));
    std::optional<std::uint64_t> size;
    if (S_ISREG(info.st_mode)) {
        // From where the input stood when the program started, not its start.
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && info.st_size >= at) size = got + static_cast<std::uint64_t>(info.st_size - at);
    }
    TInputSource source(fd, first, size, limit);
    try {
        return format->decode(source, {.maxPixels = kMaxPicturePixels});
    } catch (const std::bad_alloc&) {
        throw TUserError("not enough memory to hold the picture");
    }
}

}  // namespace

QByteArray ReadAllOf(int fd, std::int64_t limit) {
    InputKind(fd, limit);
    return ReadRestOf(fd, limit, {});
}

TPixelSurface ReadNamedPicture(const QString& name, TWorkProgress* progress) {
    if (name == "-") return ReadInputPicture(STDIN_FILENO, kMaxInputBytes);
    return ReadPicture(name, progress);
}
