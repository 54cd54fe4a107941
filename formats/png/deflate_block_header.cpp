// A deflate block header read bit by bit, only as far as zlib would have
// to read to reach each of its verdicts.
#include "formats/png/deflate_block_header.h"

#include <algorithm>
#include <array>

void TDeflateBits::Append(std::uint64_t bits, int count) {
    for (int i = 0; i < count; ++i, ++size_) {
        if (size_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>((bits >> i & 1) << (size_ % 8));
    }
}

void TDeflateBits::AppendBytes(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) Append(bytes[i], 8);
}

namespace {

constexpr int kLongestCode = 15;

class TBitReader {
public:
    explicit TBitReader(const TDeflateBits& bits) : bits_(bits) {}

    // The next count bits as a number, the first the lowest; false when
    // fewer are left.
    bool Read(int count, unsigned& value) {
        if (bits_.Size() - at_ < static_cast<std::size_t>(count)) return false;
        value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<unsigned>(bits_.Bit(at_++)) << i;
        return true;
    }

    // Passes over the bits to the stream's next byte boundary: the bits
    // end on one.
    void ToByteBoundary() { at_ += (bits_.Size() - at_) % 8; }

private:
    const TDeflateBits& bits_;
    std::size_t at_ = 0;
};

// A canonical Huffman code from its symbols' code lengths (0: unused).
class THuffmanCode {
public:
    THuffmanCode(const int* lengths, int symbols) {
        for (int s = 0; s < symbols; ++s) ++count_[lengths[s]];
        for (int length = 1; length <= kLongestCode; ++length)
            for (int s = 0; s < symbols; ++s)
                if (lengths[s] == length) symbols_.push_back(s);
        for (int length = 1; length <= kLongestCode; ++length) {
            if (count_[length] > 0) longest_ = length;
            free_ = free_ * 2 - count_[length];
            if (free_ < 0) overSubscribed_ = true;
        }
    }

    bool Empty() const { return longest_ == 0; }
    bool OverSubscribed() const { return overSubscribed_; }
    bool Incomplete() const { return !overSubscribed_ && free_ > 0; }
    int Longest() const { return longest_; }

    // The next symbol, its code read a bit at a time; false when the bits
    // end first. Only for a complete code, where some code always matches.
    bool Decode(TBitReader& in, int& symbol) const {
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= longest_; ++length) {
            unsigned bit = 0;
            if (!in.Read(1, bit)) return false;
            code |= static_cast<int>(bit);  // a code's first bit is its highest
            if (code - first < count_[length]) {
                symbol = symbols_[static_cast<std::size_t>(index + code - first)];
                return true;
            }
            index += count_[length];
            first = (first + count_[length]) << 1;
            code <<= 1;
        }
        return false;
    }

private:
    std::array<int, kLongestCode + 1> count_{};
    std::vector<int> symbols_;  // by code length, then by symbol
    int longest_ = 0;
    long free_ = 1;  // codes of the current length not taken (negative: too many taken)
    bool overSubscribed_ = false;
};

// What zlib takes for a literal/length or distance code: any complete
// code, or a single code of one bit; an empty distance code too, which
// only fails once a distance is asked of it.
bool ZlibTakes(const THuffmanCode& code, bool emptyIsFine) {
    if (code.Empty()) return emptyIsFine;
    return !code.OverSubscribed() && (!code.Incomplete() || code.Longest() == 1);
}

// The order in which the code-length code's own lengths are stored.
constexpr std::array<int, 19> kCodeLengthOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

TBlockHeaderVerdict JudgeDynamicHeader(TBitReader& in) {
    unsigned literalsMore = 0, distancesMore = 0, codeLengthsMore = 0;
    if (!in.Read(5, literalsMore) || !in.Read(5, distancesMore) || !in.Read(4, codeLengthsMore)) return TBlockHeaderVerdict::kCut;
    const int literals = 257 + static_cast<int>(literalsMore), distances = 1 + static_cast<int>(distancesMore);
    if (literals > 286 || distances > 30) return TBlockHeaderVerdict::kInvalid;

    std::array<int, 19> codeLengthLengths{};
    for (unsigned i = 0; i < 4 + codeLengthsMore; ++i) {
        unsigned length = 0;
        if (!in.Read(3, length)) return TBlockHeaderVerdict::kCut;
        codeLengthLengths[static_cast<std::size_t>(kCodeLengthOrder[i])] = static_cast<int>(length);
    }
    const THuffmanCode codeLengthCode(codeLengthLengths.data(), 19);
    // An empty code is taken: zlib then reads every code length as a 0 of
    // one bit, and finds the end-of-block code missing only after them all.
    if (!codeLengthCode.Empty() && (codeLengthCode.OverSubscribed() || codeLengthCode.Incomplete())) return TBlockHeaderVerdict::kInvalid;

    const auto total = static_cast<std::size_t>(literals + distances);
    std::vector<int> lengths;
    lengths.reserve(total);
    while (lengths.size() < total) {
        int symbol = 0;
        if (codeLengthCode.Empty()) {
            unsigned ignored = 0;
            if (!in.Read(1, ignored)) return TBlockHeaderVerdict::kCut;
        } else if (!codeLengthCode.Decode(in, symbol)) {
            return TBlockHeaderVerdict::kCut;
        }
        if (symbol < 16) {
            lengths.push_back(symbol);
            continue;
        }
        // A repeat is judged once its count is read.
        unsigned extra = 0;
        const int extraBits = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
        if (!in.Read(extraBits, extra)) return TBlockHeaderVerdict::kCut;
        if (symbol == 16 && lengths.empty()) return TBlockHeaderVerdict::kInvalid;
        const int value = symbol == 16 ? lengths.back() : 0;
        const std::size_t repeat = (symbol == 18 ? 11 : 3) + extra;
        if (lengths.size() + repeat > total) return TBlockHeaderVerdict::kInvalid;
        lengths.insert(lengths.end(), repeat, value);
    }
    if (lengths[256] == 0) return TBlockHeaderVerdict::kInvalid;  // no end-of-block code
    if (!ZlibTakes(THuffmanCode(lengths.data(), literals), false)) return TBlockHeaderVerdict::kInvalid;
    if (!ZlibTakes(THuffmanCode(lengths.data() + literals, distances), true)) return TBlockHeaderVerdict::kInvalid;
    return TBlockHeaderVerdict::kWhole;
}

}  // namespace

TBlockHeaderVerdict JudgeDeflateBlockHeader(const TDeflateBits& bits) {
    TBitReader in(bits);
    unsigned last = 0, type = 0;
    if (!in.Read(1, last) || !in.Read(2, type)) return TBlockHeaderVerdict::kCut;
    switch (type) {
    case 0: {
        in.ToByteBoundary();
        unsigned length = 0, complement = 0;
        if (!in.Read(16, length) || !in.Read(16, complement)) return TBlockHeaderVerdict::kCut;
        return length == (~complement & 0xFFFFu) ? TBlockHeaderVerdict::kWhole : TBlockHeaderVerdict::kInvalid;
    }
    case 1: return TBlockHeaderVerdict::kWhole;
    case 2: return JudgeDynamicHeader(in);
    default: return TBlockHeaderVerdict::kInvalid;
    }
}
