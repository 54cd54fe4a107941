#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/random_source.h"

// The run's one generator: seeded with seed, so that the same seed places
// the same squares everywhere, or from the clock's low 32 bits.
std::unique_ptr<TRandomSource> MakeGenerator(std::optional<std::uint64_t> seed);
