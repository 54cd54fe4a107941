/*
 * Picks the run's random generator and applies the start options to a window.
 */
#include "ui/run_setup.h"

#include <chrono>

#include "ui/Unit1.h"
#include "ui/command_line.h"
#include "ui/picture_commands.h"

std::unique_ptr<TRandomSource> MakeGenerator(std::optional<std::uint64_t> seed) {
    if (seed) return std::make_unique<TSeededRandomSource>(*seed);
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return std::make_unique<TStdRandomSource>(static_cast<std::uint32_t>(ticks));  // its low 32 bits
}

void ApplyStartOptions(TForm1& form, const TCommandLine& options) {
    form.Pictures->SetBlackBelow(options.blackBelow);
    // Comes before PlaceSquares, which draws from the generator; without a seed the form keeps the
    // one it has.
    if (options.seed) form.UseGenerator(MakeGenerator(options.seed));
    form.PlaceSquares(options.place);
}
