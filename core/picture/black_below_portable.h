#pragma once

// The word-at-a-time loops of black_below.h: the reference that the SIMD
// loops are held to, byte for byte. Only for core/picture/ and its tests.

#include <cstddef>
#include <cstdint>

namespace black_below_portable {

void BlackenWordsBelow(std::uint32_t* words, std::size_t count, int level);
bool AnyTurnsBlack(const std::uint32_t* words, std::size_t count, int level);
void CopyBlackenedBelow(const std::uint32_t* in, std::uint32_t* out, std::size_t count, int level);
void MarkTurningBlack(const std::uint32_t* row, std::uint32_t* out, std::size_t count, int level, std::uint32_t mark);

}  // namespace black_below_portable
