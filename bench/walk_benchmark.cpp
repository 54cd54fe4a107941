// A step of the window's folder walk to a large page: read when stepped to
// (as every step was before the walk read ahead), against read ahead while
// the page before was looked at. Each pair of steps runs in the window
// itself, from Ctrl+PageDown's command until the page is shown and drawn,
// the two in alternating order; prints each pair, the medians and the
// median of the pairs' ratios.
//   walk_benchmark FOLDER [PAIRS]
// FOLDER holds two or more pictures; the step goes from the first to the
// second (scripts/bench-walk.sh makes such pages).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "window/Unit1.h"
#include "window/folder_walk.h"
#include "window/work/long_work.h"
#include "window/picture_commands.h"
#include "window/work/read_ahead.h"

namespace {

// Lets the window run until done() holds.
template <typename F>
void RunUntil(F done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Opens first, and once the reads ahead have ended (or, with fresh, with
// nothing read ahead), times one step forward until the page is drawn.
double StepMs(TForm1& form, const QString& first, bool fresh) {
    form.Pictures->Open(first);
    RunUntil([&] { return !form.Work->Busy(); });
    const std::optional<TPageWanted> next = form.Walk->Beside(true);
    RunUntil([&] { return next && form.Walk->Ahead()->HasEnded(*next); });
    if (fresh) form.Walk->Ahead()->Clear();
    QElapsedTimer timer;
    timer.start();
    form.Walk->Next();
    RunUntil([&] { return !form.Work->Busy(); });
    form.repaint();  // drawn, not only asked for
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: walk_benchmark FOLDER [PAIRS]\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    if (names.size() < 2) {
        std::fprintf(stderr, "walk_benchmark: %s holds fewer than two pictures\n", argv[1]);
        return 2;
    }
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const QString first = folder.absoluteFilePath(names.front());

    TForm1 form;
    form.show();
    std::vector<double> before, after, ratios;
    std::printf("| pair | read when stepped to | read ahead | ratio |\n|---|---|---|---|\n");
    for (int i = 0; i < pairs; ++i) {
        double fresh = 0, ahead = 0;
        if (i % 2 == 0) {
            fresh = StepMs(form, first, true);
            ahead = StepMs(form, first, false);
        } else {
            ahead = StepMs(form, first, false);
            fresh = StepMs(form, first, true);
        }
        before.push_back(fresh);
        after.push_back(ahead);
        ratios.push_back(ahead / fresh);
        std::printf("| %d | %.0f ms | %.0f ms | %.3f |\n", i + 1, fresh, ahead, ahead / fresh);
    }
    std::printf("| median | %.0f ms | %.0f ms | **%.3f** |\n", Median(before), Median(after), Median(ratios));
    std::printf("step to %s (%.1f MB)\n", qPrintable(names[1]),
                static_cast<double>(QFileInfo(folder.absoluteFilePath(names[1])).size()) / 1e6);
    return 0;
}
