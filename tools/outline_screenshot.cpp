// Saves a picture of the window with found squares outlined: places five
// squares, searches, puts the focus in the find list and selects every line,
// as a user would with Ctrl+A, then grabs the window from the X server.
//
//   outline_screenshot OUTPUT.png

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "window/Unit1.h"
#include "window/lists/memo.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: outline_screenshot OUTPUT.png\n");
        return 2;
    }
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    for (int i = 0; i < 5; ++i) QTest::mouseClick(form.Button1, Qt::LeftButton);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QApplication::setActiveWindow(&form);
    form.Memo2->setFocus();
    QTest::keyClick(form.Memo2, Qt::Key_A, Qt::ControlModifier);
    QTest::qWait(300);
    const QPixmap shot = form.screen()->grabWindow(form.winId());
    if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "outline_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
