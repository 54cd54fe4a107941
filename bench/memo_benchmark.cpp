// What the on-screen find list costs as it grows.
//
//   build/bench/memo_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_MemoIndexOf: a lookup in a text box of 1,000 and of 100,000 lines.
// BM_MemoAppend: a search's worth of found lines, put on screen in one batch,
// against BM_PlainTextEditAppend, the same lines in one insertion into Qt's
// plain text edit (a text document), which the lists used to be.
// BM_MemoSelectAll and BM_MemoCopyAll: Ctrl+A and Ctrl+C in a list box of
// 100,000 and a million lines (Ctrl+A alone sets the X selection too).
// BM_MemoStartAfresh and BM_MemoBringBack: a list of half a million lines
// back to its header as a picture opens, and Ctrl+Z bringing them back.
// BM_LongLineShown: one unbroken line put in the list's text box and drawn
// (laid out, wrapped anywhere).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <map>
#include <memory>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <string>
#include <vector>

#include "position_texts.h"
#include "window/lists/memo.h"
#include "window/lists/memo_position_list.h"

namespace {

QString NumberedLines(int lines) {
    QStringList text{"find position"};
    for (int i = 0; i < lines; ++i) text << QString::fromStdString(NumberedPosition(i));
    return text.join('\n');
}

void BM_MemoIndexOf(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    TMemo edit(NumberedLines(lines));
    const TMemoPositionList list(&edit);
    const std::vector<std::string> probes = LookupProbes(lines);
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(list.IndexOf(probes[k++ & 1023]));
}
BENCHMARK(BM_MemoIndexOf)->Arg(1000)->Arg(100000);

void BM_MemoAppend(benchmark::State& state) {
    for (auto _ : state) {
        TMemo edit("find position");
        TMemoPositionList list(&edit);
        for (int i = 0; i < state.range(0); ++i) list.Append(NumberedPosition(i));
        list.Flush();
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemoAppend)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlainTextEditAppend(benchmark::State& state) {
    for (auto _ : state) {
        QPlainTextEdit edit("find position");
        QStringList lines;
        for (int i = 0; i < state.range(0); ++i) lines << QString::fromStdString(NumberedPosition(i));
        QTextCursor cursor(edit.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("\n" + lines.join('\n'));
        benchmark::DoNotOptimize(edit.blockCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainTextEditAppend)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A list box of lines numbered lines, shown, made once for all the runs
// (and left to the end of the process: a widget may not outlive the application).
TMemo& ShownMemo(int lines) {
    static auto* memos = new std::map<int, std::unique_ptr<TMemo>>;
    std::unique_ptr<TMemo>& memo = (*memos)[lines];
    if (!memo) {
        memo = std::make_unique<TMemo>(NumberedLines(lines));
        memo->resize(213, 123);
        memo->show();
        QApplication::processEvents();
    }
    return *memo;
}

void Press(TMemo& memo, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&memo, &press);
}

void BM_MemoSelectAll(benchmark::State& state) {
    TMemo& memo = ShownMemo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Press(memo, Qt::Key_A, Qt::ControlModifier);
        state.PauseTiming();
        memo.MoveToEnd();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemoSelectAll)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_MemoCopyAll(benchmark::State& state) {
    TMemo& memo = ShownMemo(static_cast<int>(state.range(0)));
    memo.selectAll();
    for (auto _ : state) {
        Press(memo, Qt::Key_C, Qt::ControlModifier);
        benchmark::DoNotOptimize(QApplication::clipboard()->text().size());
    }
}
BENCHMARK(BM_MemoCopyAll)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A digit typed over the whole selection: the text box removes every line,
// and the list follows.
void BM_MemoTypeOverAll(benchmark::State& state) {
    TMemo& memo = ShownMemo(static_cast<int>(state.range(0)));
    static auto* list = new TMemoPositionList(&memo);
    for (auto _ : state) {
        state.PauseTiming();
        memo.selectAll();
        state.ResumeTiming();
        QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
        QApplication::sendEvent(&memo, &seven);
        benchmark::DoNotOptimize(list->IndexOf("7"));
        state.PauseTiming();
        memo.undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemoTypeOverAll)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_MemoStartAfresh(benchmark::State& state) {
    TMemo& memo = ShownMemo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        memo.StartAfresh();
        state.PauseTiming();
        memo.undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemoStartAfresh)->Arg(500'000)->Unit(benchmark::kMillisecond);

void BM_MemoBringBack(benchmark::State& state) {
    TMemo& memo = ShownMemo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        memo.StartAfresh();
        QApplication::processEvents();
        state.ResumeTiming();
        memo.undo();
    }
}
BENCHMARK(BM_MemoBringBack)->Arg(500'000)->Unit(benchmark::kMillisecond);

void BM_LongLineShown(benchmark::State& state) {
    TMemo memo("");
    memo.resize(213, 123);  // the find list's size
    memo.show();
    const QString line(static_cast<qsizetype>(state.range(0)), QChar('7'));
    for (auto _ : state) {
        memo.setPlainText(line);
        benchmark::DoNotOptimize(memo.grab());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LongLineShown)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Text boxes need an application, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
