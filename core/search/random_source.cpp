/*
 * Chooses the run's generator: the reproducible one for a given seed, otherwise the standard
 * engine seeded from the clock.
 */
#include "core/search/random_source.h"

#include <chrono>


std::unique_ptr<TRandomSource> MakeGenerator(std::optional<std::uint64_t> seed) {
    if (seed) return std::make_unique<TSeededRandomSource>(*seed);
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return std::make_unique<TStdRandomSource>(static_cast<std::uint32_t>(ticks));  // its low 32 bits
}
