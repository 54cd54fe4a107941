#pragma once

#include <cstdint>
#include <span>

// True if file starts like a PBM, PGM or PPM picture ("P1" ... "P6").
bool LooksLikeNetpbm(std::span<const std::uint8_t> file);

// Checks every sample of a PBM, PGM or PPM file against its header before a
// general-purpose reader decodes it: such readers scale a sample above the
// file's largest value past 8 bits, where it wraps round (a grey of 256 out
// of 255 would read as black). Throws std::runtime_error with the reason for
// a sample above the largest value, a plain PBM digit other than 0 or 1, a
// largest value outside 1 ... 65535, or data that ends early. Says nothing
// of what it does not understand; the reader judges that.
// REQUIRES: LooksLikeNetpbm(file).
void CheckNetpbmSamples(std::span<const std::uint8_t> file);
