/*
 * Checks a bitmap's bit fields and builds from them the channels that turn a pixel's bits into
 * 8-bit values. MasksOf refuses bad masks before it builds any channel, because the shift and
 * largest value a channel keeps are right only for one run of bits. The constructor then does the
 * costly scaling once, so that reading a pixel is mostly a table lookup.
 */
#include "formats/bitmap/bitmap_masks.h"

#include <bit>
#include <cstdio>
#include <string>

#include "formats/format_detail.h"

namespace {

constexpr const char* kNames[] = {"red", "green", "blue", "alpha"};

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

}  // namespace

TBitmapChannel::TBitmapChannel(std::uint32_t mask)
    : mask_(mask),
      shift_(mask == 0 ? 0 : std::countr_zero(mask)),
      bits_(std::popcount(mask)),
      // No bits: the value under the mask is always 0, and Of divides by 1, never by 0.
      max_(bits_ == 0 ? 1 : (std::uint64_t{1} << bits_) - 1) {
    if (bits_ == 0 || bits_ == 8 || bits_ > 16) return;
    scaled_.resize(static_cast<std::size_t>(max_) + 1);
    // Adding half of max_ rounds to the nearest: with 5 bits, 16 becomes (4080 + 15) / 31 = 132.
    for (std::uint64_t v = 0; v <= max_; ++v) scaled_[v] = static_cast<std::uint8_t>((v * 255 + max_ / 2) / max_);
}

TBitmapMasks MasksOf(const std::array<std::uint32_t, 4>& masks, int bits) {
    // A 32-bit value may not be shifted by 32, so full-width pixels get their own case.
    const std::uint32_t pixelBits = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t m = masks[i];
        const std::string name = std::string("bitmap: the ") + kNames[i] + " mask ";
        if (m == 0) {
            if (i < 3) Fail(name + "is 0: the colour has no bits");
            continue;
        }
        // One run of bits: shifted down to bit 0 it is all ones below its top.
        const std::uint32_t run = m >> std::countr_zero(m);
        // 0b111 & 0b1000 is 0, but 0b101 & 0b110 is not.
        if ((run & (run + 1)) != 0) Fail(name + Hex(m) + " is not one run of bits");
        if ((m & ~pixelBits) != 0) Fail(name + Hex(m) + " reaches past the " + std::to_string(bits) + " bits of a pixel");
        for (std::size_t j = 0; j < i; ++j)
            if ((masks[j] & m) != 0)
                Fail(std::string("bitmap: the ") + kNames[j] + " and " + kNames[i] + " masks share bits (" + Hex(masks[j]) +
                     " and " + Hex(m) + ")");
    }
    return {TBitmapChannel(masks[0]), TBitmapChannel(masks[1]), TBitmapChannel(masks[2]), TBitmapChannel(masks[3])};
}
