#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Where a decoder reads a picture's bytes from, front to back: a file or
// bytes in memory, so that files and a fuzzer's inputs take the same path.
// Not copyable: it holds a read position.
class TByteSource {
public:
    TByteSource() = default;
    TByteSource(const TByteSource&) = delete;
    TByteSource& operator=(const TByteSource&) = delete;
    virtual ~TByteSource() = default;

    // Reads up to size bytes into buffer and returns how many it read:
    // fewer than size only at the end, 0 once there is nothing left.
    // Throws TUserError with the system's reason when reading fails.
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;

    // The bytes still to read, when known beforehand (a file's size, say):
    // lets a decoder refuse a size the data cannot back before allocating.
    virtual std::optional<std::uint64_t> Remaining() const = 0;

    // For formats whose parts point at one another (TIFF): reads up to size
    // bytes that start offset bytes after the source's first byte, whatever
    // has been read, into buffer, and leaves the read position where it is.
    // Returns how many it read: fewer than size only at the end. Throws as
    // Read does. A source that reads only front to back has nullopt: the
    // default.
    virtual std::optional<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t size);
};

// Bytes in memory; they must outlive the source.
class TMemorySource final : public TByteSource {
public:
#if __cplusplus > 201703L  // the PDF reader's files, C++17 (formats/CMakeLists.txt), take the other
    explicit TMemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes.data()), size_(bytes.size()) {}
#endif
    TMemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::size_t Read(void* buffer, std::size_t size) override;
    std::optional<std::uint64_t> Remaining() const override { return size_ - position_; }
    std::optional<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Reads fd into buffer until size bytes or its end: from the descriptor's
// offset, or from offset when given, leaving the descriptor's own alone. A
// read that a signal interrupts is taken up again. Returns how many bytes it
// read, or -1 with errno set when reading fails. Every reader of a
// descriptor reads through this, the decoders' sources here and files/'s
// readers above them (which own opening files and reading them whole).
ssize_t ReadDescriptor(int fd, void* buffer, std::size_t size, std::optional<std::uint64_t> offset = std::nullopt);

// An open file descriptor, read from its current offset; size is the file's
// size as it was when opened (a file that shrinks since just ends early).
// ReadAt counts from the file's first byte and leaves the descriptor's
// offset alone, so that several sources on several threads may read one
// descriptor at once that way. The descriptor stays open and owned by the
// caller.
class TFileSource final : public TByteSource {
public:
    TFileSource(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}
    std::size_t Read(void* buffer, std::size_t size) override;
    std::optional<std::uint64_t> Remaining() const override { return size_ > read_ ? size_ - read_ : 0; }
    std::optional<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

private:
    int descriptor_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
};

// Reads a source through a buffer, for decoders that ask for a few bytes at
// a time. Not copyable.
class TBufferedReader {
public:
    explicit TBufferedReader(TByteSource& source, std::size_t bufferSize = 64 * 1024) : source_(source), buffer_(bufferSize) {}
    TBufferedReader(const TBufferedReader&) = delete;
    TBufferedReader& operator=(const TBufferedReader&) = delete;

    // As TByteSource::Read.
    std::size_t Read(void* buffer, std::size_t size);
    // The bytes read from the source and not yet handed out.
    std::size_t Buffered() const { return end_ - begin_; }

private:
    TByteSource& source_;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};
