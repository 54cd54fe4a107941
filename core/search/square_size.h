#pragma once

// The side of the black squares that the program places and searches for.
inline constexpr int kSquareSize = 10;
