/*
 * Drives a real TForm1 on the screen with keys, wheel turns and clicks, then checks the zoom, the
 * layout and the pixels shown. Points pass through several coordinate systems: a picture point
 * times the zoom is a view point, and OnWindow turns that into a window point, which indexes the
 * image grabbed from the screen. Painting follows an input with some delay, so the screen checks
 * are retried up to kShowsWithinMs, while zoom and geometry are compared at once. Checks over many
 * pixels are lambdas that return an empty string on success or name the first point that is wrong.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "core/search/square_size.h"
#include "window/Unit1.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/view/image_view.h"
#include "window/work/long_work.h"
#include "window/lists/memo.h"
#include "window/view/picture_area.h"
#include "formats/bitmap/bitmap_codec.h"
#include "formats/built_in_picture.h"

namespace {

// Each channel has to be below 64, so a nearly black pixel passes, while a pure red mark, 255,0,0,
// does not.
bool Dark(QRgb rgb) { return qRed(rgb) < 64 && qGreen(rgb) < 64 && qBlue(rgb) < 64; }

// A white picture far larger than the screen, with black squares at corners.
const QList<QPoint> kCorners = {{3000, 2000}, {5900, 3900}, {47, 3500}, {4321, 1234}, {1500, 3333}};
TPixelSurface LargePicture() {
    TPixelSurface picture(6000, 4000);
    for (const QPoint& c : kCorners) picture.FillRect(c.x(), c.y(), c.x() + kSquareSize, c.y() + kSquareSize, kBlack);
    return picture;
}

// Where picture point p of the view shows in the window, at the view's zoom.
QPoint OnWindow(const TForm1& form, QPoint viewPoint) { return form.Image1->mapTo(&form, viewPoint); }

void Wheel(TForm1& form, QPoint windowPoint, int notches, Qt::KeyboardModifiers modifiers) {
    // The window point is mapped afresh on each call, because a zoom moves and resizes the view
    // under a pointer that stays put.
    const QPoint at = form.Image1->mapFrom(&form, windowPoint);
    // Qt counts 120 units of angle for one wheel notch, so -1 notch gives -120.
    QWheelEvent wheel(at, form.Image1->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // sendEvent returns after the view has handled the event, so callers can compare the zoom
    // straight away.
    QApplication::sendEvent(form.Image1, &wheel);
}

// The start of the find list's line that reads text.
TTextPos LineStart(const TMemo* memo, const QString& text) {
    // The whole line has to equal text: "47,3500" does not match a line "1047,3500". Text that is
    // not in the list gives line -1.
    return {static_cast<int>(memo->toPlainText().split(QChar('\n')).indexOf(text)), 0};
}

}  // namespace

// Qt Test runs each private slot as a test, except init, cleanup and the slots ending in _data,
// which supply the rows for the test of the same name.
class ZoomTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so no zoom, picture or list text carries over. A
    // failure here keeps the test body from running.
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    // Fit and actual pixels on the window as it starts change nothing at all.
    void fitAndActualPixelsKeepTheStartingWindow() {
        const QImage before = GrabFromScreen(*form_);
        for (Qt::Key key : {Qt::Key_0, Qt::Key_1}) {
            QTest::keyClick(form_.get(), key, Qt::ControlModifier);
            QCOMPARE(form_->Image1->Zoom(), 1.0);
            QCOMPARE(form_->PictureArea->Scroller(), nullptr);
            // The view ends level with the window's bottom, 36 + 610 = 646, and leaves 20 pixels
            // at its right, 1071 - (10 + 1041).
            QCOMPARE(form_->Image1->geometry(), QRect(10, 36, 1041, 610));
            QCOMPARE(form_->size(), QSize(1071, 646));
            QTRY_COMPARE_WITH_TIMEOUT(GrabFromScreen(*form_), before, kShowsWithinMs);
        }
    }

    void keysStepTheZoomFromAnywhereInTheWindow_data() {
        QTest::addColumn<QString>("focus");  // "", "Memo1" or "Button2"
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("zoom");
        const int ctrl = Qt::ControlModifier, shifted = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+-") << "" << QList<int>{Qt::Key_Minus} << ctrl << 2.0 / 3;
        QTest::newRow("Ctrl+- twice") << "" << QList<int>{Qt::Key_Minus, Qt::Key_Minus} << ctrl << 0.5;
        QTest::newRow("Ctrl++") << "" << QList<int>{Qt::Key_Plus} << ctrl << 1.5;
        // On many keyboards plus is typed with Shift, so the key arrives with both modifiers; the
        // next row is the same key without Shift.
        QTest::newRow("Ctrl++ as typed with Shift") << "" << QList<int>{Qt::Key_Plus} << shifted << 1.5;
        QTest::newRow("Ctrl+=") << "" << QList<int>{Qt::Key_Equal} << ctrl << 1.5;
        QTest::newRow("in as far as it goes") << "" << QList<int>(14, Qt::Key_Plus) << ctrl << 32.0;
        // Twelve levels lie below 1:1, so the last four of the sixteen presses must leave the zoom
        // at 1/64.
        QTest::newRow("out as far as it goes") << "" << QList<int>(16, Qt::Key_Minus) << ctrl << 1.0 / 64;
        QTest::newRow("from a list") << "Memo1" << QList<int>{Qt::Key_Minus} << ctrl << 2.0 / 3;
        QTest::newRow("from a button") << "Button2" << QList<int>{Qt::Key_Plus} << ctrl << 1.5;
    }
    void keysStepTheZoomFromAnywhereInTheWindow() {
        QFETCH(QString, focus);
        QFETCH(QList<int>, keys);
        QFETCH(int, modifiers);
        QFETCH(double, zoom);
        // The casts give the branches a common type, as the list and button pointers do not
        // convert to one another. An empty focus picks the window itself.
        QWidget* target = focus == "Memo1" ? static_cast<QWidget*>(form_->Memo1)
                          : focus == "Button2" ? static_cast<QWidget*>(form_->Button2)
                                               : form_.get();
        target->setFocus();
        const QString memoText = form_->Memo1->toPlainText();
        for (int key : keys) QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        // QCOMPARE compares doubles with a small relative tolerance, so 2.0 / 3 need not match to
        // the last bit.
        QCOMPARE(form_->Image1->Zoom(), zoom);
        QCOMPARE(form_->Memo1->toPlainText(), memoText);  // nothing typed into the list
        QCOMPARE(form_->windowTitle(), QString("Form1"));
        // Zooming may change only how the picture is shown, so its encoded bytes must still equal
        // those of the built-in picture.
        QVERIFY(EncodeBitmap(form_->Image1->Picture()) == EncodeBitmap(BuiltInPicture()));
    }

    // A list keeps its own keys: Ctrl+A there still selects the list's text.
    void aListKeepsItsOwnKeys() {
        form_->Memo1->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo1->hasFocus(), kShowsWithinMs);
        QTest::keyClick(form_->Memo1, Qt::Key_A, Qt::ControlModifier);
        // With no square placed yet, this heading is the list's whole text.
        QCOMPARE(form_->Memo1->SelectedText(), QString("create position"));
        QCOMPARE(form_->Image1->Zoom(), 1.0);
    }

    // Zoomed in, each picture pixel is a sharp block of the zoom's size.
    void zoomedInPixelsAreSharpBlocks() {
        TPixelSurface& picture = form_->Image1->Picture();
        // Colours hold red in the lowest byte, so this is red 0x12, green 0x34, blue 0x56. Three
        // different values reveal swapped channels.
        picture.FillRect(200, 300, 201, 301, 0x00563412);
        form_->PictureArea->ZoomTo(4);
        QVERIFY(form_->PictureArea->Scroller());
        // At zoom 4 the pixel 200,300 covers view points 800 to 803 by 1200 to 1203. The margin of
        // 100 keeps the neighbouring pixels sampled below in sight too.
        form_->PictureArea->Scroller()->ensureVisible(802, 1202, 100, 100);
        auto mismatch = [&]() -> QString {
            const QImage screen = GrabFromScreen(*form_);
            // Offsets -2 to 5 take in two view pixels before the block, its four, and two after
            // it, so both edges are tested.
            for (int dy = -2; dy < 6; ++dy)
                for (int dx = -2; dx < 6; ++dx) {
                    // Integer division rounds towards zero, so 4 is added first and 1 taken off
                    // after: dx = -2 gives 2 / 4 - 1 = -1, the pixel to the left, where -2 / 4
                    // would give 0.
                    const ColourValue expected = picture.Pixel(200 + (dx + 4) / 4 - 1, 300 + (dy + 4) / 4 - 1);
                    const ColourValue shown = AsColourValue(screen.pixel(OnWindow(*form_, QPoint(800 + dx, 1200 + dy))));
                    if (shown != expected) return QString("at %1,%2: %3").arg(dx).arg(dy).arg(shown, 6, 16);
                }
            return {};
        };
        QTRY_COMPARE_WITH_TIMEOUT(mismatch(), QString(), kShowsWithinMs);
    }

    // Ctrl+wheel zooms about the pointer: the picture's point under it stays.
    void ctrlWheelZoomsAboutThePointer() {
        const QImage before = GrabFromScreen(*form_);
        const QPoint pointer = OnWindow(*form_, QPoint(300, 200));
        Wheel(*form_, pointer, 1, Qt::NoModifier);  // a plain wheel scrolls, never zooms
        QCOMPARE(form_->Image1->Zoom(), 1.0);
        // Two notches in one event climb two levels, from 1 through 1.5 to 2.
        Wheel(*form_, pointer, 2, Qt::ControlModifier);
        QCOMPARE(form_->Image1->Zoom(), 2.0);
        QCOMPARE(form_->Image1->PictureAt(form_->Image1->mapFrom(form_.get(), pointer)), QPoint(300, 200));
        Wheel(*form_, pointer, -1, Qt::ControlModifier);
        QCOMPARE(form_->Image1->Zoom(), 1.5);
        QCOMPARE(form_->Image1->PictureAt(form_->Image1->mapFrom(form_.get(), pointer)), QPoint(300, 200));
        // Back at 1:1 the window is as it started.
        Wheel(*form_, pointer, -1, Qt::ControlModifier);
        QCOMPARE(form_->Image1->Zoom(), 1.0);
        QCOMPARE(form_->PictureArea->Scroller(), nullptr);
        QCOMPARE(form_->Image1->geometry(), QRect(10, 36, 1041, 610));
        QTRY_COMPARE_WITH_TIMEOUT(GrabFromScreen(*form_), before, kShowsWithinMs);
    }

    // At fit a large picture is whole in the window and its lone squares show dark.
    void fitShowsALargePictureWholeWithItsSquaresDark() {
        form_->ShowPicture(LargePicture(), "large");
        QVERIFY(form_->PictureArea->Scroller());  // 1:1 does not fit the screen
        QTest::keyClick(form_.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(form_->PictureArea->Scroller(), nullptr);
        const double zoom = form_->Image1->Zoom();
        // Below 1/4 the 6000 x 4000 picture takes less than 1500 x 1000 view pixels.
        QVERIFY2(zoom < 0.25, qPrintable(QString::number(zoom)));
        QVERIFY(form_->PictureArea->Room().contains(form_->Image1->geometry()));
        auto missing = [&]() -> QString {
            const QImage screen = GrabFromScreen(*form_);
            for (const QPoint& c : kCorners) {
                // Adding 5 aims inside the square instead of at its corner. At a zoom of 0.2, x =
                // 3000 would give 3005 * 0.2 = 601.
                const QPoint at = OnWindow(*form_, QPoint(static_cast<int>((c.x() + 5) * zoom), static_cast<int>((c.y() + 5) * zoom)));
                bool dark = false;  // within a screen pixel of where the square falls
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) dark |= Dark(screen.pixel(at + QPoint(dx, dy)));
                if (!dark) return QString("square %1,%2").arg(c.x()).arg(c.y());
            }
            // The white picture elsewhere stays white.
            if (screen.pixelColor(OnWindow(*form_, QPoint(100, 500))) != QColor(Qt::white)) return "white";
            return {};
        };
        QTRY_COMPARE_WITH_TIMEOUT(missing(), QString(), kShowsWithinMs);

        // Zooming out as far as it goes, still dark.
        for (int i = 0; i < 8; ++i) QTest::keyClick(form_.get(), Qt::Key_Minus, Qt::ControlModifier);
        // Fit was below 1/4, and only eight levels lie under that, 1/6 down to 1/64, so eight
        // presses reach the end from any such start.
        QCOMPARE(form_->Image1->Zoom(), 1.0 / 64);
        // Integer division finds the view pixel of the square at 3000,2000: 3005 / 64 = 46 and
        // 2005 / 64 = 31.
        QTRY_VERIFY_WITH_TIMEOUT(Dark(GrabFromScreen(*form_).pixel(OnWindow(*form_, QPoint(3005 / 64, 2005 / 64)))), kShowsWithinMs);
    }

    // Found squares outlined at fit: each has at least 3 red screen pixels around it.
    void marksOutlinedSquaresAtFit() {
        form_->ShowPicture(LargePicture(), "large");
        QTest::keyClick(form_.get(), Qt::Key_0, Qt::ControlModifier);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(form_->Memo2->toPlainText().count('\n'), kCorners.size());
        form_->Memo2->setFocus();
        // Outlines follow the list that has the focus, and the window system may grant it late, so
        // wait before selecting.
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);
        QTest::keyClick(form_->Memo2, Qt::Key_A, Qt::ControlModifier);
        // QCOMPARE wants both sides of one type, hence the cast to std::size_t.
        QCOMPARE(form_->Image1->Outlines().size(), std::size_t(kCorners.size()));
        auto unmarked = [&]() -> QString {
            const QImage screen = GrabFromScreen(*form_);
            for (const QPoint& c : kCorners) {
                const QRect mark = form_->Image1->MarkRect({c.x(), c.y()});
                int red = 0;
                // QRect's bottom and right are its last row and column, so <= takes in the whole
                // mark.
                for (int y = mark.top(); y <= mark.bottom(); ++y)
                    for (int x = mark.left(); x <= mark.right(); ++x)
                        red += screen.pixelColor(OnWindow(*form_, QPoint(x, y))) == QColor(255, 0, 0);
                if (red < 3) return QString("square %1,%2: %3 red").arg(c.x()).arg(c.y()).arg(red);
            }
            return {};
        };
        QTRY_COMPARE_WITH_TIMEOUT(unmarked(), QString(), kShowsWithinMs);
        // Marks are drawn over the picture, never into it.
        QVERIFY(EncodeBitmap(form_->Image1->Picture()) == EncodeBitmap(LargePicture()));
    }

    // The cursor moving to a square's line out of sight scrolls it into view.
    void scrollsToAnOutlinedSquareOutOfView() {
        form_->ShowPicture(LargePicture(), "large");
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QScrollArea* scroller = form_->PictureArea->Scroller();
        QVERIFY(scroller);
        // Starting at the left edge, the first line visited, 5900,3900, can only come into sight
        // by scrolling.
        QCOMPARE(scroller->horizontalScrollBar()->value(), 0);
        form_->Memo2->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);
        // The order sends the view far right and down, back to the left edge, then to the middle,
        // so it has to scroll both ways.
        for (const QString& line : {QString("5900,3900"), QString("47,3500"), QString("3000,2000")}) {
            form_->Memo2->SetCursor(LineStart(form_->Memo2, line), LineStart(form_->Memo2, line));
            const QStringList xy = line.split(',');
            const QRect mark = form_->Image1->MarkRect({xy[0].toInt(), xy[1].toInt()});
            // The viewport's corner is mapped into the view, which puts the visible part in the
            // same coordinates as mark.
            const QRect seen(form_->Image1->mapFrom(scroller->viewport(), QPoint(0, 0)), scroller->viewport()->size());
            QVERIFY2(seen.contains(mark), qPrintable(line));
            // The mark's top left pixel lies on the red ring itself.
            const QPoint ring = OnWindow(*form_, mark.topLeft());
            QTRY_COMPARE_WITH_TIMEOUT(GrabFromScreen(*form_).pixelColor(ring), QColor(255, 0, 0), kShowsWithinMs);
        }
    }

    void theTooltipGivesPictureCoordinatesAtEveryZoom_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("at");  // in the view
        QTest::addColumn<QString>("text");
        QTest::newRow("1:1") << 1.0 << QPoint(105, 107) << "105,107 #000000";
        // 4 * 105 + 3 = 423 is the last view column of picture column 105, and 440 in the next row
        // is the first of column 110, just past the square.
        QTest::newRow("zoomed in 4") << 4.0 << QPoint(4 * 105 + 3, 4 * 107) << "105,107 #000000";
        QTest::newRow("zoomed in 4, next pixel") << 4.0 << QPoint(4 * 110, 4 * 107) << "110,107 #FFFFFF";
        QTest::newRow("zoomed out 1/2") << 0.5 << QPoint(52, 53) << "104,106 #000000";
        // The picture is 1041 x 610, so 260 * 4 = 1040 is its last column. Row 152 is the view's
        // last, as 610 / 4 = 152.5, and starts at picture row 608.
        QTest::newRow("zoomed out 1/4, the last pixel") << 0.25 << QPoint(260, 152) << "1040,608 #FFFFFF";
    }
    void theTooltipGivesPictureCoordinatesAtEveryZoom() {
        QFETCH(double, zoom);
        QFETCH(QPoint, at);
        QFETCH(QString, text);
        form_->Image1->Picture().FillRect(100, 100, 110, 110, kBlack);
        form_->PictureArea->ZoomTo(zoom);
        // Sending the tooltip event directly avoids waiting for the pointer to rest.
        QHelpEvent hover(QEvent::ToolTip, at, form_->Image1->mapToGlobal(at));
        QApplication::sendEvent(form_->Image1, &hover);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kShowsWithinMs);
        QCOMPARE(QToolTip::text(), text);
        // The tooltip belongs to the whole application, not to the form, so one left open could
        // satisfy the next row's visibility check with old text.
        QToolTip::hideText();
    }

private:
    std::unique_ptr<TForm1> form_;
};

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(ZoomTest)
#include "zoom_test.moc"
