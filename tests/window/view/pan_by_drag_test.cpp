#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/view/pan_by_drag.h"
#include "window/view/picture_area.h"

namespace {

// Sends the view a mouse event at point of the view, with buttons held, as
// the pointer would.
bool Mouse(TImageView* view, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, point, view->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
    return event.isAccepted();
}

QPoint Scrolled(const QScrollArea* scroller) {
    return {scroller->horizontalScrollBar()->value(), scroller->verticalScrollBar()->value()};
}

}  // namespace

class PanByDragTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowExposed(*form_));
        form_->ShowPicture(TPixelSurface(6000, 4000), "large");  // at 1:1: it scrolls
        QVERIFY(form_->PictureArea->Scroller());
        form_->PictureArea->Scroller()->horizontalScrollBar()->setValue(1000);
        form_->PictureArea->Scroller()->verticalScrollBar()->setValue(1000);
    }
    void cleanup() { form_.reset(); }

    // The picture follows the pointer, step by step, under a grabbing hand.
    void draggingScrollsThePicture_data() {
        QTest::addColumn<QPoint>("step");
        QTest::newRow("up and left") << QPoint(-30, -20);
        QTest::newRow("down and right") << QPoint(25, 40);
        QTest::newRow("sideways only") << QPoint(50, 0);
    }
    void draggingScrollsThePicture() {
        QFETCH(QPoint, step);
        TImageView* view = form_->Image1;
        const QScrollArea* scroller = form_->PictureArea->Scroller();
        const QPoint before = Scrolled(scroller);
        const QPoint start = view->mapFrom(form_.get(), form_->PictureArea->Room().center());
        Mouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        QPoint at = start;  // on the screen the pointer moves by step each time
        for (int i = 1; i <= 3; ++i) {
            at = view->mapFromGlobal(form_->mapToGlobal(form_->PictureArea->Room().center() + step * i));
            Mouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            QCOMPARE(view->cursor().shape(), Qt::ClosedHandCursor);
        }
        QCOMPARE(Scrolled(scroller), before - step * 3);
        Mouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!view->testAttribute(Qt::WA_SetCursor));
    }

    // A drag starts once the pointer has moved the platform's drag distance
    // (along both axes together), as Qt's own drags do: one pixel short it
    // is still a click; exactly there the picture follows the pointer.
    void panningStartsAtTheDragDistance_data() {
        QTest::addColumn<QPoint>("direction");  // the share of the distance along x and y
        QTest::addColumn<int>("shortBy");
        for (const int shortBy : {1, 0}) {
            const char* what = shortBy ? "one short" : "exactly";
            QTest::addRow("%s, sideways", what) << QPoint(1, 0) << shortBy;
            QTest::addRow("%s, up", what) << QPoint(0, -1) << shortBy;
            QTest::addRow("%s, diagonally", what) << QPoint(-1, 1) << shortBy;
        }
    }
    void panningStartsAtTheDragDistance() {
        QFETCH(QPoint, direction);
        QFETCH(int, shortBy);
        const int distance = QApplication::startDragDistance() - shortBy;
        QVERIFY(distance >= 2);
        // Diagonally, half the distance along each axis, the odd pixel along x.
        const int along = direction.y() == 0 ? distance : direction.x() == 0 ? 0 : distance - distance / 2;
        const QPoint move(direction.x() * along, direction.y() * (distance - along));
        QCOMPARE(move.manhattanLength(), distance);
        TImageView* view = form_->Image1;
        const QScrollArea* scroller = form_->PictureArea->Scroller();
        const QPoint before = Scrolled(scroller);
        const QPoint start = view->mapFrom(form_.get(), form_->PictureArea->Room().center());
        Mouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, start + move, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(form_->Pan->Panning(), shortBy == 0);
        QCOMPARE(Scrolled(scroller), shortBy == 0 ? before - move : before);
        Mouse(view, QEvent::MouseButtonRelease, start + move, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!form_->Pan->Panning());
    }

    // A click that does not move, or moves less than a drag, scrolls nothing
    // and reaches the picture as before.
    void aClickStaysAClick() {
        TImageView* view = form_->Image1;
        const QPoint before = Scrolled(form_->PictureArea->Scroller());
        const QPoint at = view->mapFrom(form_.get(), form_->PictureArea->Room().center());
        Mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
        QVERIFY(!form_->Pan->Panning());
        Mouse(view, QEvent::MouseButtonRelease, at + QPoint(1, 0), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(Scrolled(form_->PictureArea->Scroller()), before);
        QVERIFY(!view->testAttribute(Qt::WA_SetCursor));
    }

private:
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(PanByDragTest)
#include "pan_by_drag_test.moc"
