// What a search costs, and what makes it cheap.
//
//   build/bench/scan_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_Scan runs the program's search on the built-in picture with a number of
// random squares; BM_ScanCallPerRead runs the very same steps with every read
// a call that cannot be inlined; BM_FirstReadOfEachProbe is the floor: a loop
// that reads only the first pixel of each probe position. BM_IndexOf and
// BM_Append show that the find list's cost does not grow with its length.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/square_ops.h"
#include "core/square_scan.h"
#include "position_texts.h"

namespace {

constexpr std::uint32_t kSeed = 301;

TPixelSurface PictureWithSquares(int squares) {
    TPixelSurface picture = BuiltInPicture();
    TStringPositionList createList;
    TStdRandomSource generator(kSeed);
    for (int i = 0; i < squares; ++i) PlaceRandomSquare(picture, createList, generator);
    return picture;
}

// Reads through TDirectReader and counts them, to report reads per second.
// Readers are passed by value, so the tally lives outside the reader.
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

private:
    const TPixelSurface& picture_;
    TReadFunction read_;
};

template <class TReader>
void RunScan(benchmark::State& state) {
    const TPixelSurface picture = PictureWithSquares(static_cast<int>(state.range(0)));
    std::int64_t reads = 0;
    TStringPositionList counted({"find position"});
    square_scan::Scan(TCountingReader(picture, reads), counted);

    for (auto _ : state) {
        TStringPositionList findList({"find position"});
        if constexpr (std::is_same_v<TReader, square_scan::TDirectReader>)
            benchmark::DoNotOptimize(ScanForSquares(picture, findList));  // the program's own search
        else
            square_scan::Scan(TReader(picture), findList);
        benchmark::DoNotOptimize(findList.Count());
    }
    state.counters["reads"] = benchmark::Counter(static_cast<double>(reads) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
    state.counters["lines"] = counted.Count() - 1;
}

void BM_Scan(benchmark::State& state) { RunScan<square_scan::TDirectReader>(state); }
void BM_ScanCallPerRead(benchmark::State& state) { RunScan<TCallReader>(state); }
BENCHMARK(BM_Scan)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanCallPerRead)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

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

BENCHMARK_MAIN();
