// What the on-screen find list costs as it grows.
//
//   build/bench/memo_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_MemoIndexOf: a lookup in a text box of 1,000 and of 100,000 lines.
// BM_MemoAppend: a search's worth of found lines, put on screen in one batch,
// against BM_MemoAppendLineByLine, the text box's own one-line-at-a-time way.
// BM_MemoSelectAll and BM_MemoCopyAll: Ctrl+A and Ctrl+C in a list box of
// 100,000 and a million lines (Ctrl+A alone sets the X selection too).
// BM_LongLineLayout: laying out one unbroken line in the lists' text box,
// against BM_LongLineLayoutWordOrAnywhere, a plain text edit's default
// wrapping, whose cost grows with the square of the line's length.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <map>
#include <memory>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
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
    QPlainTextEdit edit(NumberedLines(lines));
    const TMemoPositionList list(&edit);
    const std::vector<std::string> probes = LookupProbes(lines);
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(list.IndexOf(probes[k++ & 1023]));
}
BENCHMARK(BM_MemoIndexOf)->Arg(1000)->Arg(100000);

void BM_MemoAppend(benchmark::State& state) {
    for (auto _ : state) {
        QPlainTextEdit edit("find position");
        TMemoPositionList list(&edit);
        for (int i = 0; i < state.range(0); ++i) list.Append(NumberedPosition(i));
        list.Flush();
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemoAppend)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MemoAppendLineByLine(benchmark::State& state) {
    for (auto _ : state) {
        QPlainTextEdit edit("find position");
        for (int i = 0; i < state.range(0); ++i)
            edit.appendPlainText(QString::fromStdString(NumberedPosition(i)));
        benchmark::DoNotOptimize(edit.blockCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemoAppendLineByLine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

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
        memo.moveCursor(QTextCursor::End);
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

// Lays out the one line of edit again and again, as every repaint after a
// change of the box's text or size does.
void LayOutOneLine(benchmark::State& state, QPlainTextEdit& edit) {
    edit.resize(213, 123);  // the find list's size
    edit.show();
    edit.setPlainText(QString(static_cast<qsizetype>(state.range(0)), QChar('7')));
    const QTextBlock line = edit.document()->firstBlock();
    for (auto _ : state) {
        line.layout()->clearLayout();
        edit.document()->documentLayout()->blockBoundingRect(line);  // lays the block out anew
        benchmark::DoNotOptimize(line.layout()->lineCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LongLineLayout(benchmark::State& state) {
    TMemo memo("");
    LayOutOneLine(state, memo);
}
BENCHMARK(BM_LongLineLayout)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LongLineLayoutWordOrAnywhere(benchmark::State& state) {
    QPlainTextEdit edit;
    edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    LayOutOneLine(state, edit);
}
BENCHMARK(BM_LongLineLayoutWordOrAnywhere)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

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
