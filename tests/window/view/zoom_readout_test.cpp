#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>

#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/view/passing_note.h"
#include "window/view/picture_area.h"
#include "window/view/zoom_readout.h"

class ZoomReadoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    void levelTexts_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("text");
        QTest::newRow("actual pixels") << 1.0 << "100%";
        QTest::newRow("a step in") << 1.5 << "150%";
        QTest::newRow("a third") << 1.0 / 3 << "33.3%";
        QTest::newRow("an eighth") << 1.0 / 8 << "12.5%";
        QTest::newRow("farthest out") << 1.0 / 64 << "1.6%";
        QTest::newRow("farthest in") << 32.0 << "3200%";
    }
    void levelTexts() {
        QFETCH(double, zoom);
        QFETCH(QString, text);
        QCOMPARE(TZoomReadout::LevelText(zoom), text);
    }

    // Nothing shows at start; a change of zoom shows its level for a moment
    // in a corner of the picture's room, and the context menu names it from
    // then on.
    void aZoomChangeShowsItsLevelForAMoment_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("level");
        QTest::newRow("out") << int(Qt::Key_Minus) << "66.7%";
        QTest::newRow("in") << int(Qt::Key_Equal) << "150%";
    }
    void aZoomChangeShowsItsLevelForAMoment() {
        QFETCH(int, key);
        QFETCH(QString, level);
        QLabel* readout = form_->ZoomLevel->Readout();
        QVERIFY(!readout->isVisible());
        QCOMPARE(form_->Image1->actions().back(), form_->ZoomLevel->LevelAction());
        QCOMPARE(form_->ZoomLevel->LevelAction()->text(), QString("Zoom: 100%"));

        QTest::keyClick(form_.get(), Qt::Key(key), Qt::ControlModifier);
        QVERIFY(readout->isVisible());
        QCOMPARE(readout->text(), level);
        // In the bottom-right corner of what shows of the picture's room (inside
        // the scroll bars, when zoomed in), clear of the middle.
        const QRect seen = form_->PictureArea->SeenRoom();
        QVERIFY(seen.contains(readout->geometry()));
        QVERIFY(!readout->geometry().contains(seen.center()));
        QCOMPARE(readout->geometry().bottomRight(), seen.bottomRight() - QPoint(TPassingNote::kMargin, TPassingNote::kMargin));
        if (level == "150%") QVERIFY(form_->PictureArea->Scroller());  // the scrolled case is the one checked
        QCOMPARE(form_->ZoomLevel->LevelAction()->text(), "Zoom: " + level);
        QTRY_VERIFY_WITH_TIMEOUT(!readout->isVisible(), kShowsWithinMs);
        QCOMPARE(form_->ZoomLevel->LevelAction()->text(), "Zoom: " + level);
    }

private:
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(ZoomReadoutTest)
#include "zoom_readout_test.moc"
