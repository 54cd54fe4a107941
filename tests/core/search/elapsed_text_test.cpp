#include <chrono>

#include <gtest/gtest.h>

#include "core/search/elapsed_text.h"

namespace {

using namespace std::chrono_literals;

TEST(FormatElapsed, ShowsSecondsWithinTheMinuteAndMilliseconds) {
    const struct {
        std::chrono::nanoseconds elapsed;
        const char* text;
    } cases[] = {
        {0ns, "00.000"},
        {7ms, "00.007"},
        {61250ms, "01.250"},
        {59s + 999ms, "59.999"},
        {499'999ns, "00.000"},  // rounded to the nearest millisecond
        {500'000ns, "00.001"},
        {59'999'500'000ns, "00.000"},  // rounds up into the next minute
        {3h + 2min + 5s + 123ms, "05.123"},
        {-7ms, "00.007"},  // a negative time shows its magnitude
        {-61250ms, "01.250"},
        {std::chrono::nanoseconds::min(), "16.855"},
        {std::chrono::nanoseconds::max(), "16.855"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatElapsed(c.elapsed), c.text) << c.elapsed.count() << " ns";
}

}  // namespace
