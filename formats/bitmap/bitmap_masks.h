#pragma once

// The bit fields of a 16- or 32-bit bitmap: which bits of a pixel hold red,
// green, blue and alpha. Only for formats/.

#include <array>
#include <cstdint>
#include <vector>

// One channel's mask, and how a value under it becomes 8 bits. Copyable.
class TBitmapChannel {
public:
    TBitmapChannel() = default;  // no bits: every pixel reads 0
    // REQUIRES: mask is one run of set bits, or 0.
    explicit TBitmapChannel(std::uint32_t mask);

    bool Empty() const { return bits_ == 0; }

    // The channel of pixel as 0 ... 255: the value under the mask scaled
    // from its own largest value, rounded to the nearest.
    std::uint32_t Of(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask_) >> shift_;
        if (bits_ == 8) return v;
        if (!scaled_.empty()) return scaled_[v];
        return static_cast<std::uint32_t>((std::uint64_t{v} * 255 + max_ / 2) / max_);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
    std::uint64_t max_ = 1;
    std::vector<std::uint8_t> scaled_;  // every value's 8 bits, for masks of 16 bits or fewer
};

// A pixel's channels: red, green, blue, and alpha (empty for none).
struct TBitmapMasks {
    TBitmapChannel red, green, blue, alpha;
};

// The channels of bit fields masks (red, green, blue, alpha), for pixels of
// bits bits. Throws TUserError naming the mask for a colour mask with no
// bits, a mask that is not one run of bits or reaches past the pixel's bits,
// and two masks that share a bit. An alpha mask of 0 means no alpha.
TBitmapMasks MasksOf(const std::array<std::uint32_t, 4>& masks, int bits);

// The masks of a 16-bit bitmap without bit fields: 5 bits each of red,
// green and blue, the top bit unused.
inline constexpr std::array<std::uint32_t, 4> kBitmapMasks555 = {0x7C00, 0x03E0, 0x001F, 0};
