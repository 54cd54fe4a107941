#pragma once

#include <chrono>
#include <string>

// "ss.zzz": elapsed rounded to the nearest millisecond, the seconds within the
// minute as two digits, a point, the milliseconds as three digits. Minutes and
// more are dropped; a negative duration shows its magnitude.
std::string FormatElapsed(std::chrono::nanoseconds elapsed);
