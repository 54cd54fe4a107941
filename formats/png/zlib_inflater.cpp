// zlib streams through ISA-L's igzip: streaming inflate with the zlib
// wrapper parsed and its Adler-32 verified by the library.
#include "formats/png/zlib_inflater.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>

#include "formats/png/deflate_block_header.h"

namespace {

constexpr std::size_t kInputBytes = 64 * 1024;
// More than the longest block header (some 290 bytes): a header that the
// stream ends inside starts within them.
constexpr std::size_t kTailBytes = 512;

bool Failed(int result) { return result < 0; }

// Gives state size bytes of input (none: only what it holds), and keeps
// what comes out, till the library has taken them all and has nothing more
// to give: its result.
int FeedAll(inflate_state& state, const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& out) {
    state.next_in = const_cast<std::uint8_t*>(bytes);
    state.avail_in = static_cast<std::uint32_t>(size);
    for (;;) {
        std::uint8_t piece[16 * 1024];
        state.next_out = piece;
        state.avail_out = sizeof piece;
        const int result = isal_inflate(&state);
        out.insert(out.end(), piece, piece + (sizeof piece - state.avail_out));
        if (Failed(result) || state.avail_out > 0 || state.block_state == ISAL_BLOCK_FINISH) return result;
    }
}

}  // namespace

TZlibInflater::TZlibInflater(TByteSource& source)
    : source_(source),
      state_(std::make_unique<inflate_state>()),
      input_(std::make_unique<std::uint8_t[]>(kInputBytes + kTailBytes)) {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_ZLIB;
}

TZlibInflater::~TZlibInflater() = default;

void TZlibInflater::Refill() {
    if (state_->avail_in > 0 || tailGiven_) return;
    std::memmove(input_.get(), input_.get() + given_, held_);
    given_ = 0;
    while (given_ == 0 && !tailGiven_) {
        const std::size_t got = source_.Read(input_.get() + held_, kInputBytes);
        for (std::size_t i = held_; headerBytes_ < 2 && i < held_ + got; ++i) header_[headerBytes_++] = input_[i];
        if (got == 0) {
            // The last bytes: whatever the library says of them, the state
            // before them lets JudgeEnd read them again a byte at a time.
            beforeTail_ = std::make_unique<inflate_state>(*state_);
            deliveredBeforeTail_ = delivered_;
            tailGiven_ = true;
            given_ = held_;
            held_ = 0;
        } else if ((held_ += got) > kTailBytes) {
            given_ = held_ - kTailBytes;
            held_ = kTailBytes;
        }
    }
    state_->next_in = input_.get();
    state_->avail_in = static_cast<std::uint32_t>(given_);
}

TZlibInflater::TResult TZlibInflater::Step(std::uint8_t* out, std::size_t size, std::size_t& written) {
    if (cutInHeader_) {
        written = std::min(size, rest_.size() - restAt_);
        if (written > 0) std::memcpy(out, rest_.data() + restAt_, written);
        restAt_ += written;
        delivered_ += written;
        return written == 0 ? TResult::kEnded : TResult::kDone;
    }
    Refill();
    // The stream's two-byte header, judged as zlib, and so libspng, judges
    // it: deflate, a window of at most 32 KB (which ISA-L does not look
    // at), and the check bits, which ISA-L reports as a wrong checksum.
    if (!headerChecked_ && headerBytes_ == 2) {
        headerChecked_ = true;
        if ((header_[0] & 0x0F) != 8 || header_[0] >> 4 > 7 || (header_[0] << 8 | header_[1]) % 31 != 0) return TResult::kDamaged;
    }
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
    state_->next_out = out;
    state_->avail_out = piece;
    const int result = isal_inflate(state_.get());
    written = piece - state_->avail_out;
    delivered_ += written;
    if (result == ISAL_INCORRECT_CHECKSUM) return TResult::kChecksum;
    if (Failed(result) && tailGiven_ && JudgeEnd() == TResult::kDone) {
        // What the stream holds before the header it ends inside comes
        // from rest_ from here on; this piece takes its share now.
        std::size_t more = 0;
        const TResult rest = Step(out + written, size - written, more);
        written += more;
        return written > 0 ? TResult::kDone : rest;
    }
    // Errors are negative; ISAL_NEED_DICT asks for a preset dictionary,
    // which a PNG's stream may not name.
    if (Failed(result) || result == ISAL_NEED_DICT) return TResult::kDamaged;
    // Nothing came out of what is left: the input is spent. (A call with no
    // input left still runs: a long match can end past the last output.)
    if (written == 0 && state_->avail_in == 0 && tailGiven_) return TResult::kEnded;
    return TResult::kDone;
}

// ISA-L reads past the end of its input as if zeros followed, and judges
// a block header on them, or on what the bits so far make certain, where
// zlib waits for the bits. So the stream's last bytes are given again, a
// byte at a time from the state before them, to find the header that the
// failing byte reads (its first bit is where the state before that byte
// stands, or where its block ends within the byte), and that header is
// judged from its first bit to the stream's end as zlib judges it.
TZlibInflater::TResult TZlibInflater::JudgeEnd() {
    const std::uint8_t* tail = input_.get();
    const std::size_t tailSize = given_;
    std::vector<std::uint8_t> out;
    // Once to find the byte the library fails on, and again to stand just
    // before it. (States live on the heap: each holds 64 KB of output.)
    const auto replayed = std::make_unique<inflate_state>(*beforeTail_);
    inflate_state& replay = *replayed;
    std::size_t failing = 0;
    while (failing < tailSize && !Failed(FeedAll(replay, tail + failing, 1, out))) ++failing;
    if (failing == tailSize) return TResult::kDamaged;
    out.clear();
    replay = *beforeTail_;
    for (std::size_t i = 0; i < failing; ++i) FeedAll(replay, tail + i, 1, out);
    if (replay.wrapper_flag == 0 || replay.avail_in > 0) return TResult::kDamaged;

    TDeflateBits header;
    const std::int32_t held = replay.read_in_length;
    if (held < 0) return TResult::kDamaged;
    if (replay.block_state == ISAL_BLOCK_NEW_HDR || replay.block_state == ISAL_BLOCK_HDR) {
        // The state stands at the header's first bit: its bits are the
        // ones it holds, then those it has kept back of a header it could
        // not finish, then the rest.
        header.Append(replay.read_in, held);
        if (replay.block_state == ISAL_BLOCK_HDR) header.AppendBytes(replay.tmp_in_buffer, static_cast<std::size_t>(replay.tmp_in_size));
    } else if (replay.block_state == ISAL_BLOCK_CODED || replay.block_state == ISAL_BLOCK_TYPE0) {
        // The block ends within what the state holds and the failing byte:
        // given those a bit more at a time, the library stops at the next
        // header, its first bits held back (or at a fault in the block).
        if (held + 8 > 64) return TResult::kDamaged;
        const std::uint64_t bits = replay.read_in | static_cast<std::uint64_t>(tail[failing]) << held;
        const int available = held + 8;
        bool found = false;
        const auto probed = std::make_unique<inflate_state>();
        inflate_state& probe = *probed;
        for (int count = 0; count <= available && !found; ++count) {
            probe = replay;
            probe.read_in = count == 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
            probe.read_in_length = count;
            std::vector<std::uint8_t> probeOut;
            if (Failed(FeedAll(probe, tail, 0, probeOut))) return TResult::kDamaged;
            if (probe.block_state != ISAL_BLOCK_HDR && probe.block_state != ISAL_BLOCK_NEW_HDR) continue;
            found = true;
            out.insert(out.end(), probeOut.begin(), probeOut.end());
            const int first = count - probe.read_in_length;
            if (first < available) header.Append(bits >> first, available - first);
        }
        if (!found) return TResult::kDamaged;
        ++failing;  // its bits are in the header now
    } else {
        return TResult::kDamaged;
    }
    header.AppendBytes(tail + failing, tailSize - failing);
    if (JudgeDeflateBlockHeader(header) != TBlockHeaderVerdict::kCut) return TResult::kDamaged;

    // Cut: the rest of the reads get what the tail held before the header.
    const std::uint64_t handedOut = delivered_ - deliveredBeforeTail_;
    if (handedOut > out.size()) return TResult::kDamaged;
    rest_ = std::move(out);
    restAt_ = static_cast<std::size_t>(handedOut);
    cutInHeader_ = true;
    return TResult::kDone;
}

TZlibInflater::TResult TZlibInflater::Inflate(std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        if (!cutInHeader_ && state_->block_state == ISAL_BLOCK_FINISH) return TResult::kEnded;
        std::size_t written = 0;
        if (const TResult step = Step(out, size, written); step != TResult::kDone) return step;
        out += written;
        size -= written;
    }
    return TResult::kDone;
}

TZlibInflater::TResult TZlibInflater::Finish(std::uint64_t maxBytes) {
    std::uint8_t scratch[4096];
    std::uint64_t inflated = 0;
    while ((cutInHeader_ || state_->block_state != ISAL_BLOCK_FINISH) && inflated <= maxBytes) {
        std::size_t written = 0;
        const TResult step = Step(scratch, sizeof scratch, written);
        if (step == TResult::kEnded) return TResult::kDone;
        if (step != TResult::kDone) return step;
        inflated += written;
    }
    return TResult::kDone;
}
