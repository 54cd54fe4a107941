#pragma once

#include <cstdint>
#include <span>

// True if file starts like an X bitmap ("#define", maybe after white space).
bool LooksLikeXbm(std::span<const std::uint8_t> file);

// Checks that an X bitmap holds every byte its width and height call for,
// before a general-purpose reader decodes it: such readers leave the bytes
// that are missing white. Throws std::runtime_error with the reason when the
// data ends early. Says nothing of what it does not understand; the reader
// judges that.
// REQUIRES: LooksLikeXbm(file).
void CheckXbmData(std::span<const std::uint8_t> file);
