// Redraws of a 100-megapixel picture under the black-below preview's tint:
// what one paint of a screenful costs with the tint over it, against the
// same paint without, at fit, at 1:1 and zoomed out to a third. Zoomed out,
// the tint reads every picture pixel under the screenful. Runs without a
// display (Qt's offscreen platform).

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include "window/view/below_level_tint.h"
#include "window/view/image_view.h"

namespace {

constexpr int kSide = 10'000;     // 100 megapixels
const QSize kScreen(1890, 1040);  // the picture's room on a 1920 x 1080 screen

// A grey gradient, a third of it below the level used.
TImageView& View() {
    static TImageView* view = [] {
        TPixelSurface picture(kSide, kSide);
        for (int y = 0; y < kSide; ++y) {
            const ColourValue grey = static_cast<ColourValue>(y * 256 / kSide) * 0x010101u;
            picture.FillRect(0, y, kSide, y + 1, grey);
        }
        return new TImageView(std::move(picture));
    }();
    return *view;
}

TBelowLevelTint& Tint() {
    static TBelowLevelTint* tint = new TBelowLevelTint(&View());
    return *tint;
}

void Redraw(benchmark::State& state, double zoom, int level) {
    TImageView& view = View();
    view.SetZoom(zoom);
    Tint().SetLevel(level);
    Tint().setGeometry(view.rect());
    QImage screen(kScreen, QImage::Format_RGB32);
    const QRect exposed = QRect(QPoint(0, 0), kScreen)
                              .translated(std::max(0, view.width() / 2 - kScreen.width() / 2),
                                          std::max(0, view.height() / 2 - kScreen.height() / 2))
                              .intersected(view.rect());
    for (auto _ : state) {
        view.render(&screen, QPoint(), QRegion(exposed), QWidget::DrawChildren);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

constexpr double kFit = 1040.0 / kSide;
void BM_AtFit(benchmark::State& state) { Redraw(state, kFit, 1); }
void BM_AtFitTinted(benchmark::State& state) { Redraw(state, kFit, 86); }
void BM_AtActualPixels(benchmark::State& state) { Redraw(state, 1, 1); }
void BM_AtActualPixelsTinted(benchmark::State& state) { Redraw(state, 1, 86); }
void BM_ZoomedOutThird(benchmark::State& state) { Redraw(state, 1.0 / 3, 1); }
void BM_ZoomedOutThirdTinted(benchmark::State& state) { Redraw(state, 1.0 / 3, 86); }

BENCHMARK(BM_AtFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtFitTinted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtActualPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtActualPixelsTinted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedOutThird)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedOutThirdTinted)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
