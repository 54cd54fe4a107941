/*
 * Builds a chain of half-size pictures in which each pixel takes, channel by channel, the smallest
 * value of the 2 x 2 pixels below it, so a thin dark line stays dark at every level. The
 * constructor makes level 1 from the picture and each further level from the one before. Update
 * takes the same path through Reduce, but only for the pixels over a change.
 */
#include "core/picture/reduced_copies.h"

#include <algorithm>

namespace {

// The smaller of a and b in each of the four bytes.
inline std::uint32_t DarkerBytes(std::uint32_t a, std::uint32_t b) {
    // Two opaque words give an opaque one, as the smaller of 0xFF and 0xFF is 0xFF.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min((a >> shift) & 0xFFu, (b >> shift) & 0xFFu) << shift;
    return out;
}

// Rounds up, so an odd last row or column keeps a pixel: 5 gives 3, and 1 stays 1.
int Half(int n) { return (n + 1) / 2; }

}  // namespace

TReducedCopies::TReducedCopies(TPixelView picture, TWorkProgress* progress) {
    ReportTotal(progress, static_cast<std::uint64_t>(picture.Height()));
    int width = picture.Width(), height = picture.Height();
    while (Levels() < kMaxLevels && (width > 1 || height > 1) && width > 0 && height > 0) {
        width = Half(width);
        height = Half(height);
        levels_.push_back({width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)});
        const int level = Levels();
        const TPixelView below = level == 1 ? picture : TPixelView(Words(level - 1), Width(level - 1), Height(level - 1));
        // In bands of rows, so that a cancel is heard within a moment.
        constexpr int kBand = 256;
        for (int top = 0; top < height; top += kBand) {
            Reduce(level, below, TRect{0, top, width, std::min(height, top + kBand)});
            if (level == 1) ReportDone(progress, static_cast<std::uint64_t>(std::min(height, top + kBand)) * 2);
        }
        if (progress) progress->ThrowIfCancelled();
    }
}

void TReducedCopies::Update(TPixelView picture, TRect changed) {
    // Reduce doesn't clip its rectangle, so it's done here; one wholly outside becomes empty and
    // no level is touched.
    changed.left = std::max(changed.left, 0);
    changed.top = std::max(changed.top, 0);
    changed.right = std::min(changed.right, picture.Width());
    changed.bottom = std::min(changed.bottom, picture.Height());
    // Levels go in rising order, as each reads the one before. Columns 3 to 5 (left 3, right 6)
    // become left 1, right 3.
    for (int level = 1; level <= Levels() && !changed.Empty(); ++level) {
        // The pixels of this level that cover the changed ones below.
        changed = TRect{changed.left / 2, changed.top / 2, Half(changed.right), Half(changed.bottom)};
        const TPixelView below = level == 1 ? picture : TPixelView(Words(level - 1), Width(level - 1), Height(level - 1));
        Reduce(level, below, changed);
    }
}

void TReducedCopies::Reduce(int level, TPixelView below, TRect rect) {
    TLevel& out = levels_[level - 1];
    const int lastX = below.Width() - 1, lastY = below.Height() - 1;
    for (int y = rect.top; y < rect.bottom; ++y) {
        // A last odd row or column is its own pair.
        const std::uint32_t* row0 = below.RowWords(std::min(2 * y, lastY));
        const std::uint32_t* row1 = below.RowWords(std::min(2 * y + 1, lastY));
        std::uint32_t* dst = out.words.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = rect.left; x < rect.right; ++x) {
            // With 5 columns below, x = 2 reads column 4 twice.
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, lastX);
            dst[x] = DarkerBytes(DarkerBytes(row0[x0], row0[x1]), DarkerBytes(row1[x0], row1[x1]));
        }
    }
}
