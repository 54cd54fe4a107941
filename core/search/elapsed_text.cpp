#include <cstdint>
#include <cstdio>

#include "core/search/elapsed_text.h"

std::string FormatElapsed(std::chrono::nanoseconds elapsed) {
    const std::int64_t ns = elapsed.count();
    // Unsigned, so that even the most negative count has a magnitude.
    const std::uint64_t magnitude = ns < 0 ? 0 - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
    const std::uint64_t ms = (magnitude + 500'000) / 1'000'000;
    char text[8];
    std::snprintf(text, sizeof text, "%02u.%03u", static_cast<unsigned>(ms / 1000 % 60),
                  static_cast<unsigned>(ms % 1000));
    return text;
}
