// F11, Ctrl+W and Ctrl+Q, as every viewer has them: from wherever the focus
// is in the window, and with nothing of them to be seen.

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/window_keys.h"

namespace {

// Where the focus is when a key is pressed.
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

void AddFocusRows() {
    QTest::addColumn<TFocus>("focus");
    QTest::newRow("picture") << TFocus::kPicture;
    QTest::newRow("create list") << TFocus::kCreateList;
    QTest::newRow("find list") << TFocus::kFindList;
    QTest::newRow("find button") << TFocus::kFindButton;
}

// The window as the X server has it: filling its screen.
bool FillsScreen(const QWidget& window) { return window.frameGeometry() == window.screen()->geometry(); }

}  // namespace

Q_DECLARE_METATYPE(TFocus)

class WindowKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    // F11 makes the window full screen (filling it once the window manager
    // has made the change), and F11 again gives back the window as it was.
    void f11TogglesFullScreen_data() { AddFocusRows(); }
    void f11TogglesFullScreen() {
        QFETCH(TFocus, focus);
        Focused(*form_, focus)->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), Focused(*form_, focus), kShowsWithinMs);
        const QString lists = form_->Memo1->toPlainText() + form_->Memo2->toPlainText();
        const QRect before = form_->geometry();
        QVERIFY(!FillsScreen(*form_));
        // With no window manager the window's state changes, but nothing
        // on the X server makes the window fill the screen.
        const bool managed = form_->frameGeometry() != form_->geometry();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
        QTRY_VERIFY_WITH_TIMEOUT(form_->isFullScreen(), kShowsWithinMs);
        if (managed) QTRY_VERIFY_WITH_TIMEOUT(FillsScreen(*form_), kShowsWithinMs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
        QTRY_VERIFY_WITH_TIMEOUT(!form_->isFullScreen(), kShowsWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(form_->geometry().size(), before.size(), kShowsWithinMs);
        QVERIFY(!FillsScreen(*form_));
        QCOMPARE(form_->Memo1->toPlainText() + form_->Memo2->toPlainText(), lists);  // no key reached a list
    }

    void ctrlWAndCtrlQClose_data() {
        QTest::addColumn<TFocus>("focus");
        QTest::addColumn<int>("key");
        for (const auto& [name, key] : {std::pair{"Ctrl+W", Qt::Key_W}, std::pair{"Ctrl+Q", Qt::Key_Q}}) {
            QTest::addRow("%s, picture", name) << TFocus::kPicture << int(key);
            QTest::addRow("%s, create list", name) << TFocus::kCreateList << int(key);
            QTest::addRow("%s, find list", name) << TFocus::kFindList << int(key);
            QTest::addRow("%s, find button", name) << TFocus::kFindButton << int(key);
        }
    }
    void ctrlWAndCtrlQClose() {
        QFETCH(TFocus, focus);
        QFETCH(int, key);
        Focused(*form_, focus)->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), Focused(*form_, focus), kShowsWithinMs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), kShowsWithinMs);
    }

    // The keys add nothing to the window as it starts: no control and no
    // entry in the picture's context menu.
    void nothingOfThemShows() {
        const QAction* fullScreen = form_->Keys->FullScreenAction();
        const QAction* close = form_->Keys->CloseAction();
        QVERIFY(form_->actions().contains(fullScreen) && form_->actions().contains(close));
        QVERIFY(!form_->Image1->actions().contains(fullScreen));
        QVERIFY(!form_->Image1->actions().contains(close));
        QStringList shown;
        for (const QWidget* child : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) shown << child->metaObject()->className();
        shown.sort();
        QCOMPARE(shown, (QStringList{"QPushButton", "QPushButton", "TImageView", "TMemo", "TMemo"}));
    }

private:
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(WindowKeysTest)
#include "window_keys_test.moc"
