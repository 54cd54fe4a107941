// How the window fares while a search adds half a million found lines: the
// longest time its event loop goes without running a timer, and the whole
// time from the click to a window with every line in, against the search's
// own time (the title's figure).
//
//   scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb build/bench/found_lines_benchmark [runs]
//
// The longest stall is given twice: over the whole work, which includes the
// window's patience (up to TLongWork::kPatienceMs, in which quick work ends
// before the click returns), and once the click has returned, while the
// lines go in.

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "window/Unit1.h"
#include "window/work/long_work.h"
#include "window/lists/memo.h"

namespace {

// An all-black picture this wide and high holds about half a million squares
// (the search finds one at every third pixel or so of a black area).
constexpr int kSide = 2130;

struct TRun {
    double longestMs = 0, longestAfterClickMs = 0, totalMs = 0, searchMs = 0;
    int lines = 0;
};

TRun RunOnce() {
    TForm1 form;
    form.show();
    form.ShowPicture(TPixelSurface(kSide, kSide, kBlack), "dark");
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    const int before = form.Memo2->blockCount();

    TRun run;
    QElapsedTimer sinceTick, total;
    bool clicked = false;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double gap = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
        sinceTick.start();
        run.longestMs = std::max(run.longestMs, gap);
        if (clicked) run.longestAfterClickMs = std::max(run.longestAfterClickMs, gap);
    });
    sinceTick.start();
    ticks.start();
    total.start();
    form.Button2->click();
    sinceTick.start();  // the gap up to here is the patience, counted once below
    run.longestMs = std::max(run.longestMs, static_cast<double>(total.nsecsElapsed()) / 1e6);
    clicked = true;
    while (form.Work->Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    run.totalMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
    // Work may end in the middle of a gap: that one counts too.
    run.longestAfterClickMs = std::max(run.longestAfterClickMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
    run.longestMs = std::max(run.longestMs, run.longestAfterClickMs);
    run.searchMs = std::atof(form.windowTitle().toLatin1().constData()) * 1000;  // "SS.mmm"
    run.lines = form.Memo2->blockCount() - before;
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> longest, afterClick, total, search, ratio;
    for (int i = 0; i < runs; ++i) {
        const TRun run = RunOnce();
        std::printf("run %d: %d lines, longest stall %.1f ms (after the click %.1f ms), total %.0f ms, search %.0f ms\n",
                    i + 1, run.lines, run.longestMs, run.longestAfterClickMs, run.totalMs, run.searchMs);
        longest.push_back(run.longestMs);
        afterClick.push_back(run.longestAfterClickMs);
        total.push_back(run.totalMs);
        search.push_back(run.searchMs);
        ratio.push_back(run.totalMs / std::max(1.0, run.searchMs));
    }
    std::printf("median of %d: longest stall %.1f ms, after the click %.1f ms, total %.0f ms, search %.0f ms, total/search %.1f\n",
                runs, Median(longest), Median(afterClick), Median(total), Median(search), Median(ratio));
    return 0;
}
