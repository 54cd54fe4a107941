// zlib streams through ISA-L's igzip: streaming inflate with the zlib
// wrapper parsed and its Adler-32 verified by the library.
#include "formats/png/zlib_inflater.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>

namespace {

constexpr std::size_t kInputBytes = 64 * 1024;

}  // namespace

TZlibInflater::TZlibInflater(TByteSource& source)
    : source_(source), state_(std::make_unique<inflate_state>()), input_(std::make_unique<std::uint8_t[]>(kInputBytes)) {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_ZLIB;
}

TZlibInflater::~TZlibInflater() = default;

void TZlibInflater::Refill() {
    if (state_->avail_in > 0 || sourceEnded_) return;
    const std::size_t got = source_.Read(input_.get(), kInputBytes);
    sourceEnded_ = got == 0;
    for (std::size_t i = 0; headerBytes_ < 2 && i < got; ++i) header_[headerBytes_++] = input_[i];
    state_->next_in = input_.get();
    state_->avail_in = static_cast<std::uint32_t>(got);
}

TZlibInflater::TResult TZlibInflater::Step(std::uint8_t* out, std::size_t size, std::size_t& written) {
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
    if (result == ISAL_INCORRECT_CHECKSUM) return TResult::kChecksum;
    // Errors are negative; ISAL_NEED_DICT asks for a preset dictionary,
    // which a PNG's stream may not name.
    if (result < 0 || result == ISAL_NEED_DICT) return TResult::kDamaged;
    // Nothing came out of what is left: the input is spent. (A call with no
    // input left still runs: a long match can end past the last output.)
    if (written == 0 && state_->avail_in == 0 && sourceEnded_) return TResult::kEnded;
    return TResult::kDone;
}

TZlibInflater::TResult TZlibInflater::Inflate(std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        if (state_->block_state == ISAL_BLOCK_FINISH) return TResult::kEnded;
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
    while (state_->block_state != ISAL_BLOCK_FINISH && inflated <= maxBytes) {
        std::size_t written = 0;
        const TResult step = Step(scratch, sizeof scratch, written);
        if (step == TResult::kEnded) return TResult::kDone;
        if (step != TResult::kDone) return step;
        inflated += written;
    }
    return TResult::kDone;
}
