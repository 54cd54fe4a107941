#pragma once

#include <chrono>
#include <cstdio>

// One line on a terminal that rewrites itself in place: "12 of 40 pictures,
// 610 a minute". Redrawn at most five times a second, however often it is
// asked to; erased by Hide, so that other lines can be written in its place.
// Not copyable: it owns its line on the terminal.
class TProgressLine {
public:
    // terminal: where to draw, or nullptr to draw nothing at all.
    explicit TProgressLine(std::FILE* terminal);
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // Shows done of total, unless the line was drawn less than 200 ms ago.
    // The total may grow as a run finds more pictures (the pages of a file).
    void Show(int done, int total);
    // Erases the line if it is shown.
    void Hide();

private:
    using TClock = std::chrono::steady_clock;
    std::FILE* terminal_;
    TClock::time_point start_ = TClock::now();
    TClock::time_point drawn_{};
    bool everDrawn_ = false;
    bool visible_ = false;
};
