#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/search/random_source.h"
#include "core/search/square_size.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/view/picture_area.h"
#include "window/view/zoom_readout.h"

namespace {

// Every zoom level below 1:1, the least last.
const QList<double> kZoomedOut = {2.0 / 3, 1.0 / 2, 1.0 / 3,  1.0 / 4,  1.0 / 6,  1.0 / 8,
                                  1.0 / 12, 1.0 / 16, 1.0 / 24, 1.0 / 32, 1.0 / 48, 1.0 / 64};

// Hands out the given draws in turn, so that Button1 places its squares
// where a test chooses: a draw a puts the square's corner at a + 50.
class TScriptedDraws final : public TRandomSource {
public:
    explicit TScriptedDraws(std::vector<int> draws) : draws_(std::move(draws)) {}
    int Draw(int range) override {
        const int draw = draws_.at(next_++ % draws_.size());
        return std::min(draw, range - 1);
    }
    std::unique_ptr<TRandomSource> Copy() const override { return std::make_unique<TScriptedDraws>(*this); }

private:
    std::vector<int> draws_;
    std::size_t next_ = 0;
};

const QColor kMarkColour(255, 0, 0);

bool Dark(const QColor& colour) { return colour.red() < 64 && colour.green() < 64 && colour.blue() < 64; }

// Where the middle of the square at corner shows in the window.
QPoint MiddleOnWindow(const TForm1& form, QPoint corner) {
    const double zoom = form.Image1->Zoom();
    const QPoint inView(static_cast<int>(std::floor((corner.x() + kSquareSize / 2) * zoom)),
                        static_cast<int>(std::floor((corner.y() + kSquareSize / 2) * zoom)));
    return form.Image1->mapTo(&form, inView);
}

// The first square whose mark the screen does not show as a closed red
// ring, at least 5 x 5 screen pixels, around the square's own dark pixel;
// empty when all show.
QString UnmarkedSquare(TForm1& form, const QList<QPoint>& corners) {
    const QImage screen = GrabFromScreen(form);
    for (const QPoint& corner : corners) {
        const QString square = QString("square %1,%2: ").arg(corner.x()).arg(corner.y());
        const QPoint middle = MiddleOnWindow(form, corner);
        QRect red;  // around all red pixels near the square
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx)
                if (screen.pixelColor(middle + QPoint(dx, dy)) == kMarkColour) red |= QRect(middle + QPoint(dx, dy), QSize(1, 1));
        if (red.width() < 5 || red.height() < 5) return square + QString("red over %1 x %2").arg(red.width()).arg(red.height());
        if (!red.adjusted(1, 1, -1, -1).contains(middle)) return square + "the ring is not around it";
        for (int x = red.left(); x <= red.right(); ++x)
            for (int y : {red.top(), red.bottom()})
                if (screen.pixelColor(x, y) != kMarkColour) return square + QString("the ring is open at %1,%2").arg(x).arg(y);
        for (int y = red.top(); y <= red.bottom(); ++y)
            for (int x : {red.left(), red.right()})
                if (screen.pixelColor(x, y) != kMarkColour) return square + QString("the ring is open at %1,%2").arg(x).arg(y);
        if (!Dark(screen.pixelColor(middle))) return square + "not dark inside its ring";
    }
    return {};
}

// The first pixel of the picture's place in the window where the screen
// differs from a paint of the whole view afresh; empty when none does.
// Pixels under the window's other controls are left out.
QString StalePixel(TForm1& form) {
    const QImage fresh = form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage screen = GrabFromScreen(form).convertToFormat(QImage::Format_RGB32);
    const QPoint origin = form.Image1->mapTo(&form, QPoint(0, 0));
    QList<QRect> covered;
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != form.Image1 && child->isVisible()) covered << child->geometry();
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x) {
            const QPoint at = origin + QPoint(x, y);
            if (std::any_of(covered.begin(), covered.end(), [&](const QRect& r) { return r.contains(at); })) continue;
            if (screen.pixel(at) != fresh.pixel(x, y))
                return QString("view pixel %1,%2: shows %3, a fresh paint %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(screen.pixel(at)).name(), QColor(fresh.pixel(x, y)).name());
        }
    return {};
}

QString Named(double zoom) { return zoom < 1 ? QString("1/%1").arg(1 / zoom, 0, 'g', 4) : QString::number(zoom); }

}  // namespace

class ZoomedOutScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    // Zoomed out, however far, each square on the focused list's cursor
    // lines is marked by a red ring around it that the eye can find: the
    // squares that Button1 placed (the create list) and those a search
    // found (the find list).
    void squaresStayMarkedAtEveryZoomOut_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("placed");  // or found
        for (double zoom : {1.0 / 3, 1.0 / 8, 1.0 / 24, 1.0 / 64})
            for (bool placed : {true, false})
                QTest::newRow(qPrintable(QString("%1, %2").arg(Named(zoom), placed ? "placed" : "found"))) << zoom << placed;
    }
    void squaresStayMarkedAtEveryZoomOut() {
        QFETCH(double, zoom);
        QFETCH(bool, placed);
        // Far apart and away from the edges, so that each ring stands whole.
        const QList<QPoint> corners = {{1000, 600}, {2000, 1200}, {600, 1500}, {2800, 300}};
        form_->ShowPicture(TPixelSurface(3200, 1920), "white");
        TMemo* list = nullptr;
        if (placed) {
            std::vector<int> draws;
            for (const QPoint& c : corners) draws.insert(draws.end(), {c.x() - 50, c.y() - 50});
            form_->UseGenerator(std::make_unique<TScriptedDraws>(draws));
            for (int k = 0; k < corners.size(); ++k) QTest::mouseClick(form_->Button1, Qt::LeftButton);
            list = form_->Memo1;
        } else {
            for (const QPoint& c : corners)
                form_->Image1->Picture().FillRect(c.x(), c.y(), c.x() + kSquareSize, c.y() + kSquareSize, kBlack);
            QVERIFY(ClickAndWait(*form_, form_->Button2));
            list = form_->Memo2;
        }
        QCOMPARE(list->toPlainText().count('\n'), corners.size());
        form_->PictureArea->ZoomTo(zoom);
        QCOMPARE(form_->Image1->Zoom(), zoom);
        QVERIFY(!form_->PictureArea->Scroller());  // the whole picture in sight
        list->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), kShowsWithinMs);
        list->selectAll();
        QCOMPARE(form_->Image1->Outlines().size(), std::size_t(corners.size()));
        // The zoom's readout stands over the picture for a moment.
        QTRY_VERIFY_WITH_TIMEOUT(!form_->ZoomLevel->Readout()->isVisible(), kShowsWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(UnmarkedSquare(*form_, corners), QString(), kShowsWithinMs);
    }

    // Squares placed while zoomed out show at once, and nothing of what the
    // screen showed before stays where a square changed it: the screen ends
    // as a fresh paint of the view would show it. Some clicks come one after
    // the other before the window draws again.
    void squaresPlacedZoomedOutLeaveNoStalePixels_data() {
        QTest::addColumn<double>("zoom");
        for (double zoom : kZoomedOut) QTest::newRow(qPrintable(Named(zoom))) << zoom;
    }
    void squaresPlacedZoomedOutLeaveNoStalePixels() {
        QFETCH(double, zoom);
        form_->UseGenerator(std::make_unique<TSeededRandomSource>(2024));
        form_->PictureArea->ZoomTo(zoom);
        QCOMPARE(form_->Image1->Zoom(), zoom);
        QTRY_COMPARE_WITH_TIMEOUT(StalePixel(*form_), QString(), kShowsWithinMs);
        for (int k = 0; k < 12; ++k) {
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        for (int k = 0; k < 12; ++k) form_->Button1->click();  // before the window draws
        QCOMPARE(form_->Memo1->toPlainText().count('\n'), 24);
        QTRY_COMPARE_WITH_TIMEOUT(StalePixel(*form_), QString(), kShowsWithinMs);
    }

private:
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(ZoomedOutScreenTest)
#include "zoomed_out_screen_test.moc"
