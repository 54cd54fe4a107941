#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/random_source.h"

class TForm1;
struct TCommandLine;

// The run's one generator: seeded with seed, so that the same seed places
// the same squares everywhere, or from the clock's low 32 bits.
std::unique_ptr<TRandomSource> MakeGenerator(std::optional<std::uint64_t> seed);

// Puts the command line's options into effect on the window that starts:
// --black-below on every picture opened from now on, --seed for the squares'
// places, then --place's squares on the picture shown.
void ApplyStartOptions(TForm1& form, const TCommandLine& options);
