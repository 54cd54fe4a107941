#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/exact_squares_choice.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/picture_commands.h"

namespace {

// Picks the item named text from the picture's context menu, through a
// right click on the window as the X server sends it.
void PickFromContextMenu(TForm1& form, const QString& text) {
    bool picked = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (!menu || !menu->isVisible()) continue;
            poll.stop();
            for (QAction* action : menu->actions())
                if (action->text() == text) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    picked = true;
                }
            if (!picked) menu->close();  // not there: the test fails instead of waiting on the menu
        }
    });
    poll.start();
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, form.Image1->mapTo(&form, QPoint(5, 150)));
    QTRY_VERIFY_WITH_TIMEOUT(picked, kShowsWithinMs);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr, kShowsWithinMs);
}

}  // namespace

class ExactSquaresChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    // A lone square and a bar of 15 x 10 (two squares overlapping): every
    // search finds the square and three in the bar; with the choice, the
    // find list gets the square alone.
    void theChoiceKeepsOnlyExactSquares_data() {
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("every square, by default") << false << QStringList{"20,120", "100,120", "103,120", "105,120"};
        QTest::newRow("exact squares only") << true << QStringList{"20,120"};
    }
    void theChoiceKeepsOnlyExactSquares() {
        QFETCH(bool, exact);
        QFETCH(QStringList, added);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (const QRect& black : {QRect(20, 120, 10, 10), QRect(100, 120, 15, 10)})
            for (int y = black.top(); y <= black.bottom(); ++y)
                for (int x = black.left(); x <= black.right(); ++x) image.setPixel(x, y, qRgb(0, 0, 0));
        QTemporaryDir dir;
        const QString path = dir.filePath("square-and-bar.png");
        QVERIFY(image.save(path));
        QVERIFY(form_->Pictures->Open(path));
        QVERIFY(WorkEnded(*form_));

        QAction* choice = form_->Exact->Action();
        QVERIFY(choice->isCheckable());
        QVERIFY(!choice->isChecked());
        if (exact) PickFromContextMenu(*form_, "Exact squares only");
        QCOMPARE(form_->Exact->Chosen(), exact);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(form_->Memo2->toPlainText(), (QStringList{"find position"} + added).join('\n'));
        QVERIFY(form_->Button2->toolTip().endsWith(QString("Lines added: %1").arg(added.size())));
    }

private:
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(ExactSquaresChoiceTest)
#include "exact_squares_choice_test.moc"
