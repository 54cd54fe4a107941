// Saves what an X display shows in a rectangle as a PNG, once something is
// there to see: the headless run uses it to show that the window started.
//
//   grab_screen OUTPUT.png LEFT TOP WIDTH HEIGHT
//
// Waits up to ten seconds for the rectangle to hold more than one colour.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>

namespace {

bool ShowsSomething(const QImage& image) {
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: grab_screen OUTPUT.png LEFT TOP WIDTH HEIGHT\n");
        return 2;
    }
    const int left = args[2].toInt(), top = args[3].toInt(), width = args[4].toInt(), height = args[5].toInt();
    QImage shot;
    for (int attempt = 0; attempt < 40; ++attempt) {
        QThread::msleep(250);
        shot = QGuiApplication::primaryScreen()->grabWindow(0, left, top, width, height).toImage();
        if (ShowsSomething(shot)) break;
    }
    // Let the window finish painting before the last grab.
    QThread::msleep(500);
    shot = QGuiApplication::primaryScreen()->grabWindow(0, left, top, width, height).toImage();
    if (!ShowsSomething(shot) || !shot.save(args[1], "PNG")) {
        std::fprintf(stderr, "grab_screen: nothing to save at %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
