// Redraws of a 100-megapixel picture in the window's image view: what one
// paint of a screenful costs at fit, at 1:1 and at zooms between steps.
// Runs without a display (Qt's offscreen platform).

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "window/view/image_view.h"

namespace {

constexpr int kSide = 10'000;           // 100 megapixels
const QSize kScreen(1890, 1040);        // the picture's room on a 1920 x 1080 screen

TImageView& View() {
    static TImageView* view = [] {
        TPixelSurface picture(kSide, kSide);
        for (int y = 50; y < kSide - 50; y += 97)  // squares to draw, here and there
            for (int x = 50 + y % 13; x < kSide - 50; x += 131) picture.FillRect(x, y, x + 10, y + 10, kBlack);
        return new TImageView(std::move(picture));
    }();
    return *view;
}

// One paint of the exposed part: the screenful at the picture's middle, or
// the whole view when it is smaller than a screen.
void Redraw(benchmark::State& state, double zoom) {
    TImageView& view = View();
    view.SetZoom(zoom);
    QImage screen(kScreen, QImage::Format_RGB32);  // what a window's backing store holds
    const QRect exposed = QRect(QPoint(0, 0), kScreen)
                              .translated(std::max(0, view.width() / 2 - kScreen.width() / 2),
                                          std::max(0, view.height() / 2 - kScreen.height() / 2))
                              .intersected(view.rect());
    for (auto _ : state) {
        view.render(&screen, QPoint(), QRegion(exposed), QWidget::RenderFlags());
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["pixels"] = exposed.width() * exposed.height();
}

void BM_RedrawAtFit(benchmark::State& state) { Redraw(state, static_cast<double>(kScreen.height()) / kSide); }
void BM_RedrawAtActualPixels(benchmark::State& state) { Redraw(state, 1); }
void BM_RedrawZoomedOutThird(benchmark::State& state) { Redraw(state, 1.0 / 3); }
void BM_RedrawZoomedInFour(benchmark::State& state) { Redraw(state, 4); }

// A zoom step about a point: resize the view, then paint the screenful.
void BM_ZoomStepAndRedraw(benchmark::State& state) {
    TImageView& view = View();
    QImage screen(kScreen, QImage::Format_RGB32);
    bool in = false;
    for (auto _ : state) {
        view.SetZoom(in ? 1.0 / 8 : 1.0 / 6);
        in = !in;
        view.render(&screen, QPoint(), QRegion(QRect(QPoint(0, 0), kScreen).intersected(view.rect())), QWidget::RenderFlags());
        benchmark::DoNotOptimize(screen.constBits());
    }
}

BENCHMARK(BM_RedrawAtFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawAtActualPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawZoomedOutThird)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawZoomedInFour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStepAndRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
