#pragma once

#include <cstdint>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "core/picture/work_progress.h"

// A picture reduced by halves, again and again, for drawing it zoomed out:
// level k (1 ... Levels()) has ceil(W / 2^k) x ceil(H / 2^k) pixels, and
// each is the darkest, channel by channel, of the picture's pixels that it
// covers. Darkest rather than the average, so that a lone black square stays
// a black pixel at every level instead of fading into its surroundings: the
// squares are what this program looks for.
//
// Pixels are stored as the surface stores them (0xFF000000 | colour, rows
// without padding), so that a toolkit image can wrap a level without copying.
//
// Copyable (a copy holds its own pixels) and cheap to move.
class TReducedCopies {
public:
    // The most levels kept: enough for a zoom of 1/64.
    static constexpr int kMaxLevels = 6;

    TReducedCopies() = default;
    // Builds the levels of picture, fewer where the picture is too small to
    // halve (a level of 1 x 1 is the last). With progress, reports the
    // picture's rows reduced and stops with TCancelled when cancelled.
    explicit TReducedCopies(TPixelView picture, TWorkProgress* progress = nullptr);

    int Levels() const { return static_cast<int>(levels_.size()); }
    // REQUIRES: 1 <= level <= Levels() for these three.
    int Width(int level) const { return levels_[level - 1].width; }
    int Height(int level) const { return levels_[level - 1].height; }
    const std::uint32_t* Words(int level) const { return levels_[level - 1].words.data(); }

    // Brings every level up to date after the pixels of picture in changed
    // changed; does no more work than those pixels need.
    // REQUIRES: picture has the size that these copies were built from.
    void Update(TPixelView picture, TRect changed);

private:
    struct TLevel {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> words;
    };
    // Recomputes rows top ... bottom - 1 and columns left ... right - 1 of
    // level from the level below it (the picture for level 1).
    void Reduce(int level, TPixelView below, TRect rect);

    std::vector<TLevel> levels_;
};
