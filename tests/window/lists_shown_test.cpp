// The lists hidden and shown again: Ctrl+L from anywhere in the window and
// "Show lists" in the picture's context menu; the choice is remembered for
// the pictures opened next and for the next run, and nothing of it shows
// until it is used.

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/lists_shown.h"
#include "window/lists/memo.h"
#include "window/picture_commands.h"

namespace {

// Where the focus is when Ctrl+L is pressed.
enum class TFocus { kPicture, kCreateList, kFindList, kFindButton };

QWidget* Focused(TForm1& form, TFocus focus) {
    switch (focus) {
        case TFocus::kPicture: return form.Image1;
        case TFocus::kCreateList: return form.Memo1;
        case TFocus::kFindList: return form.Memo2;
        case TFocus::kFindButton: return form.Button2;
    }
    return nullptr;
}

// A square of the picture that the create list covers, and a point of the
// window's client area inside it.
constexpr QPoint kUnderMemo1(500, 40);
const QPoint kUnderMemo1OnScreen = QPoint(10, 36) + kUnderMemo1 + QPoint(5, 5);

bool ListsHidden(const TForm1& form) { return form.Memo1->isHidden() && form.Memo2->isHidden(); }
bool ListsShown(const TForm1& form) { return form.Memo1->isVisible() && form.Memo2->isVisible(); }

// What the screen shows at the point of the window's client area.
QColor ShownAt(TForm1& form, QPoint point) { return GrabFromScreen(form).pixelColor(point); }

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

Q_DECLARE_METATYPE(TFocus)

class ListsShownTest : public QObject {
    Q_OBJECT

private slots:
    // The settings of this test's runs, never the user's.
    void initTestCase() {
        QVERIFY(settingsHome_.isValid());
        qputenv("XDG_CONFIG_HOME", settingsHome_.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
    }
    void init() {
        TListsShown::Settings().clear();
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
        form_->Image1->Picture().FillRect(kUnderMemo1.x(), kUnderMemo1.y(), kUnderMemo1.x() + 10, kUnderMemo1.y() + 10, kBlack);
    }
    void cleanup() {
        form_.reset();
        TListsShown::Settings().clear();
    }

    // Until it is used nothing shows of it: the lists are up, the menu item
    // ticked, and nothing is written to the settings.
    void atStartTheListsShowAndNothingIsKept() {
        QVERIFY(ListsShown(*form_));
        QVERIFY(form_->Lists->Action()->isChecked());
        QVERIFY(form_->Image1->actions().contains(form_->Lists->Action()));
        QVERIFY(TListsShown::Settings().allKeys().isEmpty());
        QVERIFY(ShownAt(*form_, kUnderMemo1OnScreen) != QColor(Qt::black));
    }

    // From wherever the focus is, Ctrl+L puts both lists away, so that the
    // picture under them shows, and brings them back with their lines; no
    // key reaches a list.
    void ctrlLHidesAndShowsTheLists_data() {
        QTest::addColumn<TFocus>("focus");
        QTest::newRow("picture") << TFocus::kPicture;
        QTest::newRow("create list") << TFocus::kCreateList;
        QTest::newRow("find list") << TFocus::kFindList;
        QTest::newRow("find button") << TFocus::kFindButton;
    }
    void ctrlLHidesAndShowsTheLists() {
        QFETCH(TFocus, focus);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        const QString lists = form_->Memo1->toPlainText() + '|' + form_->Memo2->toPlainText();
        QVERIFY(lists.endsWith("500,40"));
        Focused(*form_, focus)->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), Focused(*form_, focus), kShowsWithinMs);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ListsHidden(*form_), kShowsWithinMs);
        QVERIFY(!form_->Lists->Action()->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(ShownAt(*form_, kUnderMemo1OnScreen), QColor(Qt::black), kShowsWithinMs);
        // A hidden list has no focus, so no square is outlined for it.
        QVERIFY(!form_->Memo1->hasFocus() && !form_->Memo2->hasFocus());
        QVERIFY(form_->Image1->Outlines().empty());

        QVERIFY(QApplication::focusWidget() != nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ListsShown(*form_), kShowsWithinMs);
        QVERIFY(form_->Lists->Action()->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(ShownAt(*form_, kUnderMemo1OnScreen) != QColor(Qt::black), kShowsWithinMs);
        QCOMPARE(form_->Memo1->toPlainText() + '|' + form_->Memo2->toPlainText(), lists);
    }

    // The context menu's item does the same, its tick telling which way.
    void theContextMenuItemHidesAndShowsTheLists() {
        PickFromContextMenu(*form_, "Show lists");
        QTRY_VERIFY_WITH_TIMEOUT(ListsHidden(*form_), kShowsWithinMs);
        QVERIFY(!form_->Lists->Action()->isChecked());
        PickFromContextMenu(*form_, "Show lists");
        QTRY_VERIFY_WITH_TIMEOUT(ListsShown(*form_), kShowsWithinMs);
        QVERIFY(form_->Lists->Action()->isChecked());
    }

    // Hidden, the lists stay hidden for the next picture, go on taking
    // lines, and a window started afterwards (the next run) starts with
    // them hidden, never drawing them; shown again, the run after shows them.
    void hiddenListsStayHiddenAcrossPicturesAndRuns() {
        QTest::keyClick(form_.get(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ListsHidden(*form_), kShowsWithinMs);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("page.png");
        QImage page(300, 200, QImage::Format_RGB32);
        page.fill(Qt::white);
        QVERIFY(page.save(path, "PNG"));
        QVERIFY(form_->Pictures->Open(path));
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->Image1->Picture().Width(), 300);
        QVERIFY(ListsHidden(*form_));
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->Memo1->Lines().Count(), 2);
        form_.reset();

        TForm1 next;
        QVERIFY(ListsHidden(next));  // before it ever shows
        next.Image1->Picture().FillRect(kUnderMemo1.x(), kUnderMemo1.y(), kUnderMemo1.x() + 10, kUnderMemo1.y() + 10, kBlack);
        QVERIFY(ShowActive(next));
        QVERIFY(ListsHidden(next));
        QVERIFY(!next.Lists->Action()->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(ShownAt(next, kUnderMemo1OnScreen), QColor(Qt::black), kShowsWithinMs);
        QTest::keyClick(&next, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ListsShown(next), kShowsWithinMs);

        TForm1 after;
        QVERIFY(ShowActive(after));
        QVERIFY(ListsShown(after));
        QVERIFY(after.Lists->Action()->isChecked());
    }

private:
    QTemporaryDir settingsHome_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(ListsShownTest)
#include "lists_shown_test.moc"
