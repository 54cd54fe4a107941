// Saves a picture of the window on a large picture zoomed to fit, its found
// squares marked: a 6000 x 4000 picture with 60 squares placed by a fixed
// seed, searched, the find list's lines all selected as a user would with
// Ctrl+A, then the window grabbed from the X server.
//
//   fit_screenshot OUTPUT.png

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "core/search/square_placer.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/work/long_work.h"
#include "window/lists/memo.h"
#include "window/zoom_commands.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fit_screenshot OUTPUT.png\n");
        return 2;
    }
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    // A soft gradient, so that the reduced drawing has something to show.
    TPixelSurface picture(6000, 4000);
    std::vector<ColourValue> row(6000);
    for (int y = 0; y < 4000; ++y) {
        for (int x = 0; x < 6000; ++x) {
            const auto red = static_cast<ColourValue>(140 + 115 * x / 6000);
            row[x] = red | (static_cast<ColourValue>(170 + 85 * y / 4000) << 8) | (0xE6u << 16);
        }
        picture.SetRow(y, row);
    }
    TStringPositionList placed;
    TSeededRandomSource generator(15);
    for (int i = 0; i < 60; ++i) PlaceRandomSquare(picture, placed, generator);
    form.ShowPicture(std::move(picture), "large.png");
    form.Zoom->Fit();
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !form.Work->Busy(); }, 60000)) return 1;
    QApplication::setActiveWindow(&form);
    form.Memo2->setFocus();
    QTest::keyClick(form.Memo2, Qt::Key_A, Qt::ControlModifier);
    QTest::qWait(300);
    const QPixmap shot = form.screen()->grabWindow(form.winId());
    if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "fit_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
