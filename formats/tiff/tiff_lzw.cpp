#include "formats/tiff/tiff_lzw.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t kClear = 256;
constexpr std::uint32_t kEnd = 257;
constexpr std::uint32_t kFirstFree = 258;
// The last code a plain table makes: writers clear the table before it.
constexpr std::uint32_t kLastCode = 4094;
constexpr std::uint32_t kTableSize = kLastCode + 2;  // and the code past the last, made before it is refused
constexpr int kMostBits = 12;

// Codes high bit first, read from a 64-bit window refilled a byte at a time
// near the end of the codes and eight at a time before it.
class TCodeReader {
public:
    explicit TCodeReader(std::span<const std::uint8_t> codes) : at_(codes.data()), end_(codes.data() + codes.size()) {}

    // The next code of bits bits, false when the codes run out first.
    bool Next(int bits, std::uint32_t& code) {
        if (held_ < bits) {
            Refill();
            if (held_ < bits) return false;
        }
        code = static_cast<std::uint32_t>(window_ >> (64 - bits));
        window_ <<= bits;
        held_ -= bits;
        return true;
    }

private:
    void Refill() {
        if (end_ - at_ >= 8) {
            std::uint64_t next = 0;
            std::memcpy(&next, at_, 8);
            if constexpr (std::endian::native == std::endian::little) next = __builtin_bswap64(next);
            window_ |= next >> held_;
            at_ += (63 - held_) >> 3;
            held_ |= 56;
            return;
        }
        while (held_ <= 56 && at_ < end_) {
            window_ |= std::uint64_t{*at_++} << (56 - held_);
            held_ += 8;
        }
    }

    const std::uint8_t* at_;
    const std::uint8_t* end_;
    std::uint64_t window_ = 0;  // the next held_ bits, from the top
    int held_ = 0;
};

// A string already written: where in the buffer, and how long.
struct TString {
    std::uint32_t at = 0;
    std::uint32_t length = 0;
};

// Copies length bytes from from to to (to > from) as a byte loop would, so
// that a string that starts inside itself (the code being made) repeats.
// Blocks may write up to 15 bytes past length, into bytes not yet written.
inline void CopyString(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
    if (static_cast<std::size_t>(to - from) >= 16) [[likely]] {
        for (std::size_t k = 0; k < length; k += 16) std::memcpy(to + k, from + k, 16);
    } else {
        for (std::size_t k = 0; k < length; ++k) to[k] = from[k];
    }
}

}  // namespace

bool DecodePlainLzwStrip(std::span<const std::uint8_t> codes, std::span<std::uint8_t> buffer, std::size_t size) {
    // Old-style codes (low bit first) start with a zero byte and a set low
    // bit: libtiff reads those its own way.
    if (codes.size() < 2 || (codes[0] == 0 && (codes[1] & 1) != 0) || buffer.size() < LzwBufferBytes(size)) return false;
    std::uint8_t* base = buffer.data();
    std::array<TString, kTableSize> table;
    for (std::uint32_t v = 0; v < kClear; ++v) {
        base[v] = static_cast<std::uint8_t>(v);
        table[v] = {v, 1};
    }
    TCodeReader reader(codes);
    const std::size_t end = kLzwBytesAt + size;
    std::size_t at = kLzwBytesAt;  // where the next string goes
    std::uint32_t next = kFirstFree;  // the code the table makes next
    int bits = 9;
    TString last;  // the string the previous code wrote
    bool cleared = false;  // the first code is a Clear
    while (at < end) {
        std::uint32_t code = 0;
        if (!reader.Next(bits, code)) return false;
        if (code - kClear <= kEnd - kClear || !cleared) [[unlikely]] {  // a Clear or an end
            if (code != kClear) return false;  // an end before the strip's bytes, or no Clear first
            cleared = true;
            next = kFirstFree;
            bits = 9;
            if (!reader.Next(bits, code) || code >= kClear) return false;
            base[at] = static_cast<std::uint8_t>(code);
            last = {static_cast<std::uint32_t>(at), 1};
            ++at;
            continue;
        }
        // The code being made is the last string and the first byte of the
        // string after it, which when it is that very code is its own first.
        table[next] = {last.at, last.length + 1};
        if (code > next || next > kLastCode) [[unlikely]] return false;
        const TString string = table[code];
        if (++next == (std::uint32_t{1} << bits) - 1 && bits < kMostBits) ++bits;
        if (string.length > end - at) [[unlikely]] return false;  // a string past the strip's end
        CopyString(base + at, base + string.at, string.length);
        last = {static_cast<std::uint32_t>(at), string.length};
        at += string.length;
    }
    return true;
}
