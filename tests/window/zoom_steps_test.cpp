#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "tests/window/on_screen.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/view/picture_area.h"

namespace {

// The zoom levels as the user's guide lists them, written out here rather
// than taken from the program, so that a level lost or changed there shows.
const QList<double> kLevels = {1.0 / 64, 1.0 / 48, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6,
                               1.0 / 4,  1.0 / 3,  1.0 / 2,  2.0 / 3,  1,        1.5,      2,       3,
                               4,        6,        8,        12,       16,       24,       32};

QList<double> Reversed(QList<double> levels) {
    std::reverse(levels.begin(), levels.end());
    return levels;
}

// "1/48" or "1.5": a zoom as the guide writes it, for a readable failure.
QString Named(double zoom) {
    return zoom < 1 ? QString("1/%1").arg(1 / zoom, 0, 'g', 4) : QString::number(zoom, 'g', 4);
}
QString Named(const QList<double>& zooms) {
    QStringList names;
    for (double zoom : zooms) names << Named(zoom);
    return names.join(" ");
}

}  // namespace

class ZoomStepsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    // Pressing a zoom key until the zoom stops changing visits every level
    // on the way, one per press, in order: none skipped, none repeated, none
    // made up. From 1:1 out to the least, in to the most, out again.
    void theKeysVisitEveryLevelInOrder() {
        const QList<double> fromOneOut = Reversed(kLevels.mid(0, kLevels.indexOf(1.0) + 1));
        QCOMPARE(Named(Walk(Qt::Key_Minus)), Named(fromOneOut));
        QCOMPARE(Named(Walk(Qt::Key_Plus)), Named(kLevels));
        QCOMPARE(Named(Walk(Qt::Key_Minus)), Named(Reversed(kLevels)));
        QCOMPARE(Named(Walk(Qt::Key_Equal)), Named(kLevels));  // Ctrl+= as Ctrl++
    }

    // Each whole notch of Ctrl+wheel over the picture is one level.
    void theWheelVisitsEveryLevelInOrder() {
        QList<double> down = {form_->Image1->Zoom()};
        for (int k = 0; k < kLevels.size(); ++k) down << WheelNotch(-1);
        QList<double> up = {form_->Image1->Zoom()};
        for (int k = 0; k < kLevels.size(); ++k) up << WheelNotch(1);
        const QList<double> fromOneOut = Reversed(kLevels.mid(0, kLevels.indexOf(1.0) + 1));
        QCOMPARE(Named(Distinct(down)), Named(fromOneOut));
        QCOMPARE(Named(Distinct(up)), Named(kLevels));
    }

    // From a zoom between levels (as fitting a picture leaves it), one step
    // goes to the nearest level in that direction; from a zoom a hair off a
    // level, to the level next to that one.
    void fromBetweenLevelsAStepGoesToTheNextLevel_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("to");
        QTest::newRow("between 1/8 and 1/6, in") << 0.15 << int(Qt::Key_Plus) << 1.0 / 6;
        QTest::newRow("between 1/8 and 1/6, out") << 0.15 << int(Qt::Key_Minus) << 1.0 / 8;
        QTest::newRow("between 1 and 1.5, in") << 1.2 << int(Qt::Key_Plus) << 1.5;
        QTest::newRow("between 1 and 1.5, out") << 1.2 << int(Qt::Key_Minus) << 1.0;
        QTest::newRow("a hair below 1/4, in") << 0.25 * (1 - 1e-12) << int(Qt::Key_Plus) << 1.0 / 3;
        QTest::newRow("a hair above 1/4, out") << 0.25 * (1 + 1e-12) << int(Qt::Key_Minus) << 1.0 / 6;
    }
    void fromBetweenLevelsAStepGoesToTheNextLevel() {
        QFETCH(double, from);
        QFETCH(int, key);
        QFETCH(double, to);
        form_->PictureArea->ZoomTo(from);
        QCOMPARE(form_->Image1->Zoom(), from);
        QTest::keyClick(form_.get(), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(Named(form_->Image1->Zoom()), Named(to));
    }

private:
    // The zoom before the first press of Ctrl+key and after each, until a
    // press changes nothing.
    QList<double> Walk(Qt::Key key) {
        QList<double> seen = {form_->Image1->Zoom()};
        for (int presses = 0; presses <= kLevels.size(); ++presses) {
            QTest::keyClick(form_.get(), key, Qt::ControlModifier);
            if (form_->Image1->Zoom() == seen.back()) return seen;
            seen << form_->Image1->Zoom();
        }
        return seen;  // never stopped: the comparison shows where it ran on
    }

    // One notch of Ctrl+wheel over the middle of what shows of the picture;
    // the zoom after it.
    double WheelNotch(int direction) {
        const QPoint at = form_->Image1->visibleRegion().boundingRect().center();
        QWheelEvent wheel(at, form_->Image1->mapToGlobal(at), QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form_->Image1, &wheel);
        return form_->Image1->Zoom();
    }

    // zooms without repeats in a row: the ends repeat once reached.
    static QList<double> Distinct(const QList<double>& zooms) {
        QList<double> distinct;
        for (double zoom : zooms)
            if (distinct.isEmpty() || distinct.back() != zoom) distinct << zoom;
        return distinct;
    }

    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(ZoomStepsTest)
#include "zoom_steps_test.moc"
