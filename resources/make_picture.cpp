// Generates the built-in picture: a white field with black speckle sprayed
// along a dozen broad strokes that cross the whole picture.
//
//   make_picture OUTPUT.bmp
//
// The output is the same byte for byte on every run: the randomness comes from
// a fixed seed and only exactly specified arithmetic is used (std::mt19937's raw
// output, + - * / and sqrt), never the library's distributions or libm curves.
//
// Every black pixel is placed under the rules the finder relies on: no 3 x 3
// block all black, no horizontal black run over 7 or vertical over 6, and at
// most 61 all-black 2 x 2 blocks. The program checks its own result and fails
// loudly rather than write a picture that breaks them.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "formats/bitmap/bitmap_codec.h"

namespace {

constexpr int kWidth = 1041;
constexpr int kHeight = 610;
// Black pixels stay within these columns and rows, reaching all four.
constexpr int kMinX = 16, kMaxX = 1039, kMinY = 0, kMaxY = 597;
constexpr int kBlackPixels = 12670;
constexpr int kBlocks2x2 = 61;
constexpr int kMaxRunAcross = 7;
constexpr int kMaxRunDown = 6;
constexpr std::uint32_t kSeed = 20261215;

struct TPoint {
    double x;
    double y;
};

// A quadratic curve from a to b bent towards c, sprayed with spread sigma.
struct TStroke {
    TPoint a, c, b;
    double sigma;

    TPoint At(double t) const {
        const double u = 1 - t;
        return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
    }
    TPoint Normal(double t) const {
        const double u = 1 - t;
        const double dx = 2 * u * (c.x - a.x) + 2 * t * (b.x - c.x);
        const double dy = 2 * u * (c.y - a.y) + 2 * t * (b.y - c.y);
        const double len = std::sqrt(dx * dx + dy * dy);
        return {-dy / len, dx / len};
    }
};

class TRandom {
public:
    double Uniform() { return static_cast<double>(engine_()) / 4294967296.0; }  // [0, 1)
    double Between(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    int Below(int n) { return static_cast<int>(Uniform() * n); }
    // Bell-shaped with mean 0 and deviation 1: the sum of four uniforms, scaled.
    double Bell() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772; }

private:
    std::mt19937 engine_{kSeed};
};

class TSpeckle {
public:
    int Count() const { return count_; }
    int Blocks2x2() const { return blocks_; }

    // Makes (x, y) black if that keeps every rule; says whether it did.
    bool Add(int x, int y) {
        if (x < kMinX || x > kMaxX || y < kMinY || y > kMaxY || Black(x, y)) return false;
        if (Run(x, y, 1, 0) > kMaxRunAcross || Run(x, y, 0, 1) > kMaxRunDown) return false;
        if (CompletesBlock(x, y, 3) > 0) return false;
        const int newBlocks = CompletesBlock(x, y, 2);
        if (blocks_ + newBlocks > kBlocks2x2) return false;
        black_[Index(x, y)] = true;
        blocks_ += newBlocks;
        ++count_;
        return true;
    }

    bool Black(int x, int y) const {
        return x >= 0 && x < kWidth && y >= 0 && y < kHeight && black_[Index(x, y)];
    }

private:
    static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y) * kWidth + x; }

    // Length of the black run through (x, y) along (dx, dy) if (x, y) were black.
    int Run(int x, int y, int dx, int dy) const {
        int n = 1;
        for (int k = 1; Black(x + k * dx, y + k * dy); ++k) ++n;
        for (int k = 1; Black(x - k * dx, y - k * dy); ++k) ++n;
        return n;
    }

    // How many all-black size x size blocks making (x, y) black would complete.
    int CompletesBlock(int x, int y, int size) const {
        int blocks = 0;
        for (int left = x - size + 1; left <= x; ++left)
            for (int top = y - size + 1; top <= y; ++top) {
                bool all = true;
                for (int i = 0; i < size && all; ++i)
                    for (int j = 0; j < size && all; ++j)
                        all = (left + i == x && top + j == y) || Black(left + i, top + j);
                blocks += all;
            }
        return blocks;
    }

    std::vector<bool> black_ = std::vector<bool>(static_cast<std::size_t>(kWidth) * kHeight);
    int count_ = 0;
    int blocks_ = 0;
};

// About a dozen strokes, each entering and leaving beyond the picture's edges
// so that it crosses the whole picture.
std::vector<TStroke> MakeStrokes(TRandom& rnd) {
    std::vector<TStroke> strokes;
    for (int i = 0; i < 12; ++i) {
        TStroke s;
        if (i % 3 != 2) {  // mostly left to right
            s.a = {-60, rnd.Between(-80, kHeight + 80)};
            s.b = {kWidth + 60, rnd.Between(-80, kHeight + 80)};
        } else {  // some top to bottom
            s.a = {rnd.Between(40, kWidth - 40), -60};
            s.b = {rnd.Between(40, kWidth - 40), kHeight + 60};
        }
        s.c = {(s.a.x + s.b.x) / 2 + rnd.Between(-180, 180), (s.a.y + s.b.y) / 2 + rnd.Between(-180, 180)};
        s.sigma = rnd.Between(14, 30);
        strokes.push_back(s);
    }
    return strokes;
}

// One spray event: a single pixel or a small cluster around (x, y).
void Spray(TSpeckle& speckle, TRandom& rnd, int x, int y) {
    const int kind = rnd.Below(100);
    if (kind < 62) {
        speckle.Add(x, y);
    } else if (kind < 86) {  // a pair
        speckle.Add(x, y);
        if (speckle.Count() < kBlackPixels) rnd.Below(2) ? speckle.Add(x + 1, y) : speckle.Add(x, y + 1);
    } else if (kind < 97) {  // a corner of three
        const int dx = rnd.Below(2) ? 1 : -1, dy = rnd.Below(2) ? 1 : -1;
        for (auto [px, py] : {std::pair{x, y}, {x + dx, y}, {x, y + dy}})
            if (speckle.Count() < kBlackPixels) speckle.Add(px, py);
    } else {  // a 2 x 2 clump
        for (auto [px, py] : {std::pair{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}})
            if (speckle.Count() < kBlackPixels) speckle.Add(px, py);
    }
}

// Features that a random spray would only reach by luck: the longest runs and
// a pixel on each of the four outermost lines that the speckle may touch.
void PlaceLandmarks(TSpeckle& speckle, const std::vector<TStroke>& strokes) {
    const TPoint mid = strokes[0].At(0.5);
    const int mx = static_cast<int>(mid.x), my = static_cast<int>(mid.y);
    for (int k = 0; k < kMaxRunAcross; ++k) speckle.Add(mx + k, my);
    const TPoint mid2 = strokes[1].At(0.5);
    for (int k = 0; k < kMaxRunDown; ++k) speckle.Add(static_cast<int>(mid2.x), static_cast<int>(mid2.y) + k);

    // Where the left-to-right strokes meet the outer columns, and the
    // top-to-bottom ones the outer rows (searching along the curve).
    auto touch = [&](const TStroke& s, auto onLine, auto place) {
        for (int step = 0; step <= 4000; ++step) {
            const TPoint p = s.At(step / 4000.0);
            if (onLine(p) && place(p)) return;
        }
    };
    touch(strokes[0], [](TPoint p) { return p.x >= kMinX && p.y >= kMinY && p.y <= kMaxY; },
          [&](TPoint p) { return speckle.Add(kMinX, static_cast<int>(p.y)); });
    touch(strokes[3], [](TPoint p) { return p.x >= kMaxX && p.y >= kMinY && p.y <= kMaxY; },
          [&](TPoint p) { return speckle.Add(kMaxX, static_cast<int>(p.y)); });
    touch(strokes[2], [](TPoint p) { return p.y >= kMinY && p.x >= kMinX && p.x <= kMaxX; },
          [&](TPoint p) { return speckle.Add(static_cast<int>(p.x), kMinY); });
    touch(strokes[5], [](TPoint p) { return p.y >= kMaxY && p.x >= kMinX && p.x <= kMaxX; },
          [&](TPoint p) { return speckle.Add(static_cast<int>(p.x), kMaxY); });
}

bool Check(bool ok, const char* what) {
    if (!ok) std::fprintf(stderr, "make_picture: %s\n", what);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_picture OUTPUT.bmp\n");
        return 2;
    }
    TRandom rnd;
    const std::vector<TStroke> strokes = MakeStrokes(rnd);
    TSpeckle speckle;
    PlaceLandmarks(speckle, strokes);
    while (speckle.Count() < kBlackPixels) {
        const TStroke& s = strokes[rnd.Below(static_cast<int>(strokes.size()))];
        const double t = rnd.Uniform();
        const TPoint p = s.At(t), n = s.Normal(t);
        const double offset = rnd.Bell() * s.sigma;
        Spray(speckle, rnd, static_cast<int>(std::floor(p.x + n.x * offset)),
              static_cast<int>(std::floor(p.y + n.y * offset)));
    }

    bool ok = Check(speckle.Blocks2x2() == kBlocks2x2, "the spray made too few 2 x 2 blocks");
    bool left = false, right = false, top = false, bottom = false;
    for (int y = 0; y < kHeight; ++y) left |= speckle.Black(kMinX, y), right |= speckle.Black(kMaxX, y);
    for (int x = 0; x < kWidth; ++x) top |= speckle.Black(x, kMinY), bottom |= speckle.Black(x, kMaxY);
    ok &= Check(left && right && top && bottom, "the speckle does not reach all four outer lines");
    if (!ok) return 1;

    TPixelSurface picture(kWidth, kHeight, kWhite);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (speckle.Black(x, y)) picture.FillRect(x, y, x + 1, y + 1, kBlack);
    const std::vector<std::uint8_t> file = EncodeBitmap(picture);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "make_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
