#pragma once

// GIFs written by hand, for the tests of the GIF reader.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Ends a GIF after its image's code size: the image's LZW data in
// sub-blocks of at most 255 bytes, the block terminator and the trailer.
inline void EndGif(std::vector<std::uint8_t>& gif, const std::vector<std::uint8_t>& data) {
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        gif.push_back(static_cast<std::uint8_t>(n));
        gif.insert(gif.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    gif.insert(gif.end(), {0, ';'});
}
