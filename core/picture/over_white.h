#pragma once

#include <cstdint>

// How a picture with transparency becomes opaque: laid over white with
// straight alpha, v' = (v a + 255 (255 - a) + 127) / 255 per channel, as Qt's
// readers did. Every reader, ours and Qt's, uses these.

// One channel over white with straight alpha a.
inline std::uint32_t OverWhite(std::uint32_t v, std::uint32_t a) { return (v * a + 255u * (255u - a) + 127u) / 255u; }

// Lays each R, G, B, A word of row (alpha in the top byte) over white and
// makes it opaque.
void CompositeRowOverWhite(std::uint32_t* row, int width);
