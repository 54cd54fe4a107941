#pragma once

#include <cstdint>
#include <functional>
#include <span>

// Where an encoder hands a file's bytes, a piece at a time as it makes
// them, so that the file is never held whole. It may throw to stop the
// encoding; the exception passes to the encoder's caller.
using TWriteBytes = std::function<void(std::span<const std::uint8_t>)>;
