#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/byte_source.h"

struct inflate_state;

// A zlib stream (RFC 1950) from a source, inflated a piece at a time by
// ISA-L, several times faster than zlib itself. The stream's Adler-32 is
// checked once its end is read. A stream that ends inside a block's header
// is judged as zlib judges it (ISA-L judges such a header on zeros past the
// end): cut short, unless the bits that are there are wrong for zlib. Not
// copyable: it holds the stream's state.
class TZlibInflater {
public:
    enum class TResult {
        kDone,      // the bytes asked for are there
        kEnded,     // the stream or its source ended first
        kDamaged,   // the data is no valid zlib stream, or asks for a preset dictionary
        kChecksum,  // the Adler-32 of the inflated bytes does not match
    };

    // Reads compressed bytes from source, which must outlive the inflater.
    explicit TZlibInflater(TByteSource& source);
    ~TZlibInflater();
    TZlibInflater(const TZlibInflater&) = delete;
    TZlibInflater& operator=(const TZlibInflater&) = delete;

    // Fills out with the next size inflated bytes.
    TResult Inflate(std::uint8_t* out, std::size_t size);

    // Reads the rest of the stream, inflating what it still holds to
    // nowhere, so that its checksum is checked: kDone once the stream's end
    // is read, and also when the source ends before it (a stream cut after
    // the last byte needed has nothing wrong in what was used) or when it
    // holds more than about maxBytes more (it is left unchecked rather than
    // inflated at any cost: a megabyte can hold a gigabyte); kDamaged or
    // kChecksum for what is wrong in what was inflated.
    TResult Finish(std::uint64_t maxBytes);

private:
    // Input for the state when it has none and the source has more. The
    // stream's last few hundred bytes are kept back until the source ends,
    // and the state as it stood before them is kept with them.
    void Refill();
    // One call of the library into out: written is what came out.
    TResult Step(std::uint8_t* out, std::size_t size, std::size_t& written);
    // The library found the stream wrong inside its last bytes: kDone
    // when zlib would find it only cut short (what the stream holds before
    // the block header it ends inside is then what the rest of the reads
    // get), kDamaged otherwise.
    TResult JudgeEnd();

    TByteSource& source_;
    std::unique_ptr<inflate_state> state_;
    std::unique_ptr<std::uint8_t[]> input_;
    std::size_t given_ = 0;  // input_'s bytes given to the state, from its start
    std::size_t held_ = 0;   // input_'s bytes after those, kept back
    bool tailGiven_ = false;  // the source has ended, and every byte is given
    std::unique_ptr<inflate_state> beforeTail_;
    std::uint64_t delivered_ = 0;  // inflated bytes handed out
    std::uint64_t deliveredBeforeTail_ = 0;
    bool cutInHeader_ = false;     // JudgeEnd found the stream cut: rest_ is all that is left
    std::vector<std::uint8_t> rest_;
    std::size_t restAt_ = 0;
    std::uint8_t header_[2] = {};  // the stream's first two bytes, as they come
    int headerBytes_ = 0;
    bool headerChecked_ = false;
};
