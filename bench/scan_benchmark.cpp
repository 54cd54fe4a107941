// What a search costs, and what makes it cheap.
//
//   scripts/bench.sh  (or build/bench/scan_benchmark with Google Benchmark's flags)
//
// BM_Scan runs the program's search on the built-in picture with a number of
// random squares, in the processor's widest kernels, and BM_ScanWithoutFigures
// the same loops without the figures that a search reports; BM_Scan_<kernels> runs it
// in each version of the kernels this processor can run. BM_ScanCallPerRead
// runs the very same steps with every read a call that cannot be inlined.
// BM_FirstReadOfEachProbe is the floor: one read at each probe position,
// column by column, nothing else. BM_Locate_<kernels> is one locate's 16
// windows alone, all black and in the processor's nearest cache: the most
// values per second that a version can load and test. BM_OpenCVErode, where OpenCV is installed,
// is the general-purpose peer: a 10 x 10 erosion of a ready 8-bit mask and
// the corners of every fully black window. BM_IndexOf and BM_Append show that
// the find list's cost per line stays flat as it grows.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/search/scan_kernels.h"
#include "core/search/square_placer.h"
#include "core/search/square_finder.h"
#include "core/search/square_scan.h"
#include "position_texts.h"
#include "formats/built_in_picture.h"
#include "core/search/square_size.h"

#ifdef BLACKSQUARES_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr std::uint32_t kSeed = 301;
const std::vector<std::int64_t> kSquareCounts = {0, 100, 1000, 3000, 10000};

TPixelSurface PictureWithSquares(int squares) {
    TPixelSurface picture = BuiltInPicture();
    TStringPositionList createList;
    TStdRandomSource generator(kSeed);
    for (int i = 0; i < squares; ++i) PlaceRandomSquare(picture, createList, generator);
    return picture;
}

// Counts the reads that the search's steps make, one per pixel: the values
// that any version loads and tests.
class TCountingReader {
public:
    TCountingReader(const TPixelSurface& picture, std::int64_t& reads) : direct_(picture), reads_(&reads) {}
    int Width() const { return direct_.Width(); }
    int Height() const { return direct_.Height(); }
    ColourValue Pixel(int x, int y) const {
        ++*reads_;
        return direct_.Pixel(x, y);
    }
    bool Window(int left, int top) const {
        *reads_ += kSquareSize * kSquareSize;
        return direct_.Window(left, top);
    }
    template <class F>
    void MarkFirstReads(int y, int count, F onBlack) const {
        square_scan::MarkFirstReadsByPixels(*this, y, count, onBlack);
    }
    TCorner Locate(int cx, int cy) const { return square_scan::LocateByWindows(*this, cx, cy); }

private:
    square_scan::TDirectReader direct_;
    std::int64_t* reads_;
};

// Every read is a call through a pointer that the compiler cannot see
// through, as when each read is a call into a graphics library.
using TReadFunction = ColourValue (*)(const TPixelSurface&, int, int);
[[gnu::noinline]] ColourValue ReadByCall(const TPixelSurface& picture, int x, int y) { return picture.Pixel(x, y); }
TReadFunction volatile readByCall = &ReadByCall;

class TCallReader {
public:
    explicit TCallReader(const TPixelSurface& picture) : picture_(picture), read_(readByCall) {}
    int Width() const { return picture_.Width(); }
    int Height() const { return picture_.Height(); }
    ColourValue Pixel(int x, int y) const { return read_(picture_, x, y); }
    bool Window(int left, int top) const {
        bool all = true;
        for (int i = 0; i < kSquareSize; ++i)
            for (int j = 0; j < kSquareSize; ++j)
                if (read_(picture_, left + i, top + j) != kBlack) all = false;
        return all;
    }
    template <class F>
    void MarkFirstReads(int y, int count, F onBlack) const {
        square_scan::MarkFirstReadsByPixels(*this, y, count, onBlack);
    }
    TCorner Locate(int cx, int cy) const { return square_scan::LocateByWindows(*this, cx, cy); }

private:
    const TPixelSurface& picture_;
    TReadFunction read_;
};

// Reports the values read per second and the lines found.
void Count(benchmark::State& state, const TPixelSurface& picture) {
    std::int64_t reads = 0;
    TStringPositionList counted({"find position"});
    square_scan::Scan(TCountingReader(picture, reads), square_scan::TListLog{counted});
    state.counters["reads"] =
        benchmark::Counter(static_cast<double>(reads) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines"] = counted.Count() - 1;
}

void ScanWith(benchmark::State& state, const TScanKernels* kernels) {
    const TPixelSurface picture = PictureWithSquares(static_cast<int>(state.range(0)));
    ForceScanKernels(kernels);
    for (auto _ : state) {
        TStringPositionList findList({"find position"});
        benchmark::DoNotOptimize(ScanForSquares(picture, findList));  // the program's own search
        benchmark::DoNotOptimize(findList.Count());
    }
    ForceScanKernels(nullptr);
    Count(state, picture);
}

void BM_Scan(benchmark::State& state) { ScanWith(state, nullptr); }

void LocateWith(benchmark::State& state, const TScanKernels* kernels) {
    const TPixelSurface picture(64, 64, kBlack);
    unsigned black = 0;
    int k = 0;
    for (auto _ : state) {
        const int left = 20 + (k & 3), top = 20 + (k >> 2 & 7);  // lines split differently
        black |= kernels->blackWindows(picture.View().RowWords(top) + left, picture.Width());
        ++k;
    }
    benchmark::DoNotOptimize(black);
    state.counters["reads"] = benchmark::Counter(1600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Scan)->ArgsProduct({kSquareCounts})->Unit(benchmark::kMicrosecond);

// The search's loops alone, without the clock and the figures that
// ScanForSquares reports: what reporting them costs.
void BM_ScanWithoutFigures(benchmark::State& state) {
    const TPixelSurface picture = PictureWithSquares(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TStringPositionList findList({"find position"});
        benchmark::DoNotOptimize(square_scan::Scan(square_scan::TDirectReader(picture), square_scan::TListLog{findList}));
    }
}
BENCHMARK(BM_ScanWithoutFigures)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ScanCallPerRead(benchmark::State& state) {
    const TPixelSurface picture = PictureWithSquares(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TStringPositionList findList({"find position"});
        square_scan::Scan(TCallReader(picture), square_scan::TListLog{findList});
        benchmark::DoNotOptimize(findList.Count());
    }
    Count(state, picture);
}
BENCHMARK(BM_ScanCallPerRead)->ArgsProduct({kSquareCounts})->Unit(benchmark::kMicrosecond);

// The least a search of the untouched picture can cost: one read per probe.
void BM_FirstReadOfEachProbe(benchmark::State& state) {
    const TPixelSurface picture = BuiltInPicture();
    for (auto _ : state) {
        int black = 0;
        int x = 1;
        do {
            int y = 1;
            do {
                black += picture.Pixel(x, y) == kBlack;
                y += 3;
            } while (y <= picture.Height() - 5);
            x += 3;
        } while (x <= picture.Width() - 5);
        benchmark::DoNotOptimize(black);
    }
}
BENCHMARK(BM_FirstReadOfEachProbe)->Unit(benchmark::kMicrosecond);

#ifdef BLACKSQUARES_OPENCV
// The general-purpose way: erode a ready mask (255 where black) with a solid
// 10 x 10 element anchored at its top-left, so that a pixel stays set exactly
// where the window from it down and right is all black; outside the picture
// counts as not black. Then list the set pixels. One thread, like the search.
void BM_OpenCVErode(benchmark::State& state) {
    const TPixelSurface picture = PictureWithSquares(static_cast<int>(state.range(0)));
    cv::Mat mask(picture.Height(), picture.Width(), CV_8UC1);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) mask.at<std::uint8_t>(y, x) = picture.Pixel(x, y) == kBlack ? 255 : 0;
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {kSquareSize, kSquareSize}, {0, 0});
    cv::setNumThreads(1);
    cv::Mat eroded;
    std::vector<cv::Point> corners;
    for (auto _ : state) {
        cv::erode(mask, eroded, square, {0, 0}, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::findNonZero(eroded, corners);
        benchmark::DoNotOptimize(corners.data());
    }
    state.counters["corners"] = static_cast<double>(corners.size());
}
BENCHMARK(BM_OpenCVErode)->ArgsProduct({kSquareCounts})->Unit(benchmark::kMicrosecond);
#endif

void BM_IndexOf(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    TStringPositionList list({"find position"});
    for (int i = 0; i < lines; ++i) list.Append(NumberedPosition(i));
    const std::vector<std::string> probes = LookupProbes(lines);
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(list.IndexOf(probes[k++ & 1023]));
}
BENCHMARK(BM_IndexOf)->Arg(1000)->Arg(100000);

// Appending found lines: the time per line stays flat as the list grows.
void BM_Append(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    for (int i = 0; i < lines; ++i) texts.push_back(NumberedPosition(i));
    for (auto _ : state) {
        TStringPositionList list({"find position"});
        for (const std::string& text : texts)
            if (list.IndexOf(text) == -1) list.Append(text);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_Append)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // One search and one locate benchmark per version of the kernels this processor runs.
    for (const TScanKernels* kernels : RunnableScanKernels()) {
        benchmark::RegisterBenchmark((std::string("BM_Scan_") + kernels->name).c_str(), ScanWith, kernels)
            ->ArgsProduct({kSquareCounts})
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_Locate_") + kernels->name).c_str(), LocateWith, kernels);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
