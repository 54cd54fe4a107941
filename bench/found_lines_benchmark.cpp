// How the window fares while a search adds half a million found lines (a
// million with side 3000): the longest time its event loop goes without
// running a timer, and the whole time from the click to a window with every
// line in, against the search's own time (the title's figure). Then, on the
// full list, what a user's Ctrl+A costs: how long until the next key acts,
// and how long until Ctrl+A then Ctrl+C has put every line on the clipboard,
// each with the longest stall meanwhile, and how long a digit typed over the
// whole selection takes to replace it.
//
//   scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb build/bench/found_lines_benchmark [runs] [side] [--lines-only]
//
// The longest stall is given twice: over the whole work, which includes the
// window's patience (up to TLongWork::kPatienceMs, in which quick work ends
// before the click returns), and once the click has returned, while the
// lines go in.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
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
    double keyAfterSelectAllMs = 0, keyStallMs = 0, copyMs = 0, copyStallMs = 0, typedMs = 0;
};

// The longest time the event loop went without running a 1 ms timer, the gap
// still open included.
class TStallMeter {
public:
    TStallMeter() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, Ms(sinceTick_));
            sinceTick_.start();
        });
        sinceTick_.start();
        timer_.start();
    }
    double LongestMs() const { return std::max(longest_, Ms(sinceTick_)); }
    static double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    double longest_ = 0;
};

void PostKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

// Runs the event loop until done holds; the time it took.
template <typename F>
double Until(F done) {
    QElapsedTimer t;
    t.start();
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return TStallMeter::Ms(t);
}

// Ctrl+A in the find list, then the next key (Ctrl+Home); then Ctrl+A and Ctrl+C.
void SelectAllThenKeys(TForm1& form, TRun& run) {
    TMemo* memo = form.Memo2;
    QApplication::setActiveWindow(&form);  // the outlines follow the focused list
    memo->setFocus();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    memo->MoveToEnd();
    {
        const TStallMeter meter;
        PostKey(memo, Qt::Key_A, Qt::ControlModifier);
        PostKey(memo, Qt::Key_Home, Qt::ControlModifier);
        run.keyAfterSelectAllMs = Until([&] { return !memo->HasSelection() && memo->Position() == TTextPos{}; });
        // Whatever the selection left to do runs out while the meter watches.
        Until([] { return true; });
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        run.keyStallMs = meter.LongestMs();
    }
    QApplication::clipboard()->clear();
    const qsizetype wanted = memo->toPlainText().size();
    const TStallMeter meter;
    PostKey(memo, Qt::Key_A, Qt::ControlModifier);
    PostKey(memo, Qt::Key_C, Qt::ControlModifier);
    run.copyMs = Until([&] { return QApplication::clipboard()->text().size() == wanted; });
    run.copyStallMs = meter.LongestMs();
    // A digit typed over the whole selection: every line replaced.
    PostKey(memo, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::postEvent(memo, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7"));
    run.typedMs = Until([&] { return memo->Lines().Count() == 1; });
}

TRun RunOnce(int side, bool linesOnly) {
    TForm1 form;
    form.show();
    form.ShowPicture(TPixelSurface(side, side, kBlack), "dark");
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    const int before = form.Memo2->Lines().Count();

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
    run.lines = form.Memo2->Lines().Count() - before;
    ticks.stop();
    if (!linesOnly) SelectAllThenKeys(form, run);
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
    const int side = argc > 2 ? std::clamp(std::atoi(argv[2]), 100, 10000) : kSide;
    const bool linesOnly = argc > 3 && std::string_view(argv[3]) == "--lines-only";
    std::vector<double> longest, afterClick, total, search, ratio, key, keyStall, copy, copyStall, typed;
    for (int i = 0; i < runs; ++i) {
        const TRun run = RunOnce(side, linesOnly);
        std::printf("run %d: %d lines, longest stall %.1f ms (after the click %.1f ms), total %.0f ms, search %.0f ms\n",
                    i + 1, run.lines, run.longestMs, run.longestAfterClickMs, run.totalMs, run.searchMs);
        std::printf("       Ctrl+A, Ctrl+Home: Ctrl+Home acts after %.0f ms, longest stall %.1f ms; Ctrl+A, Ctrl+C: copied after %.0f ms, "
                    "longest stall %.1f ms; Ctrl+A, 7: typed after %.0f ms\n", run.keyAfterSelectAllMs, run.keyStallMs, run.copyMs,
                    run.copyStallMs, run.typedMs);
        key.push_back(run.keyAfterSelectAllMs);
        keyStall.push_back(run.keyStallMs);
        copy.push_back(run.copyMs);
        copyStall.push_back(run.copyStallMs);
        typed.push_back(run.typedMs);
        longest.push_back(run.longestMs);
        afterClick.push_back(run.longestAfterClickMs);
        total.push_back(run.totalMs);
        search.push_back(run.searchMs);
        ratio.push_back(run.totalMs / std::max(1.0, run.searchMs));
    }
    std::printf("median of %d: longest stall %.1f ms, after the click %.1f ms, total %.0f ms, search %.0f ms, total/search %.1f\n",
                runs, Median(longest), Median(afterClick), Median(total), Median(search), Median(ratio));
    std::printf("median of %d: key after Ctrl+A %.0f ms (stall %.1f ms), Ctrl+A Ctrl+C copied %.0f ms (stall %.1f ms), "
                "Ctrl+A 7 typed %.0f ms\n", runs, Median(key), Median(keyStall), Median(copy), Median(copyStall), Median(typed));
    return 0;
}
