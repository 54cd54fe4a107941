// A selection of many lines in the find list (Ctrl+A after a search that
// found thousands of squares): the selection and the key after it act at
// once, the squares' outlines come in slices as the event loop runs, and a
// copy puts exactly the selected text on the clipboard.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/selection_outlines.h"

namespace {

// An all-black picture this wide and high gives about 17,000 found lines:
// far more than are outlined at once.
constexpr int kSide = 400;

// The squares written on the find list's lines, in order.
std::vector<TCorner> WrittenSquares(const TMemo& memo) {
    std::vector<TCorner> squares;
    for (const QString& line : memo.toPlainText().split(QChar('\n')))
        if (const auto corner = ParsePosition(line.toStdString())) squares.push_back(*corner);
    return squares;
}

}  // namespace

class BigSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
        form_->ShowPicture(TPixelSurface(kSide, kSide, kBlack), "dark");
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QVERIFY(form_->Memo2->Lines().Count() > 2 * TSelectionOutlines::kAtOnce);
        form_->Memo2->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);
    }
    void cleanup() { form_.reset(); }

    // Ctrl+A returns before the outlines are all there; they come as the
    // event loop runs, until every square written in the list is outlined,
    // and the screen shows them.
    void ctrlAOutlinesEverySquareInSlices() {
        const std::vector<TCorner> written = WrittenSquares(*form_->Memo2);
        const QPoint inView = QPoint(10, 36) + QPoint(written[0].x - 1, written[0].y - 1);  // a frame's corner
        QTRY_COMPARE_WITH_TIMEOUT(GrabFromScreen(*form_).pixelColor(inView), QColor(Qt::black), kShowsWithinMs);

        QTest::keySequence(form_->Memo2, QKeySequence::SelectAll);
        QVERIFY(form_->Memo2->HasSelection());
        QVERIFY(form_->Image1->Outlines().size() < written.size());  // not read while the key waited
        QTRY_VERIFY_WITH_TIMEOUT(!form_->findChild<TSelectionOutlines*>()->Reading(), kWorkEndsWithinMs);
        QVERIFY(form_->Image1->Outlines() == written);
        QTRY_COMPARE_WITH_TIMEOUT(GrabFromScreen(*form_).pixelColor(inView), QColor(255, 0, 0), kShowsWithinMs);
    }

    // The key after Ctrl+A acts before the outlines of the selection are
    // read, and ends their reading: only the cursor's own line's square
    // stays outlined, on screen and off.
    void theKeyAfterCtrlAStopsTheReading() {
        const std::vector<TCorner> written = WrittenSquares(*form_->Memo2);
        QTest::keySequence(form_->Memo2, QKeySequence::SelectAll);
        QTest::keySequence(form_->Memo2, QKeySequence::MoveToEndOfDocument);
        QVERIFY(!form_->Memo2->HasSelection());
        QCOMPARE(form_->Image1->Outlines(), std::vector<TCorner>{written.back()});
        QVERIFY(!form_->findChild<TSelectionOutlines*>()->Reading());
        // Events that were waiting, a slice's among them, add nothing.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(form_->Image1->Outlines(), std::vector<TCorner>{written.back()});
    }

    // A copy is the selected text exactly, and plain: whole, from the middle
    // of a line to the middle of another, a few lines, and what the X
    // selection offers after Ctrl+A alone.
    void aCopyIsTheSelectedText_data() {
        QTest::addColumn<int>("fromLine");
        QTest::addColumn<int>("fromColumn");
        QTest::addColumn<int>("toLine");  // below 0, from the end: -1 is the last
        QTest::addColumn<int>("toColumn");  // -1: the line's end
        QTest::newRow("everything") << 0 << 0 << -1 << -1;
        QTest::newRow("middle to middle") << 3 << 2 << -300 << 1;
        QTest::newRow("ending at a line's start") << 1 << 0 << -2 << 0;
        QTest::newRow("a few lines") << 1 << 0 << 4 << 0;
    }
    void aCopyIsTheSelectedText() {
        QFETCH(int, fromLine);
        QFETCH(int, fromColumn);
        QFETCH(int, toLine);
        QFETCH(int, toColumn);
        const QStringList lines = form_->Memo2->toPlainText().split(QChar('\n'));
        const int lastLine = toLine < 0 ? static_cast<int>(lines.size()) + toLine : toLine;
        const int lastColumn = toColumn < 0 ? static_cast<int>(lines[lastLine].size()) : toColumn;
        QStringList selected = lines.mid(fromLine, lastLine - fromLine + 1);
        selected.last() = selected.last().left(lastColumn);
        selected.first() = selected.first().mid(fromColumn);
        const QString expected = selected.join(QChar('\n'));
        form_->Memo2->SetCursor({fromLine, fromColumn}, {lastLine, lastColumn});

        QApplication::clipboard()->clear();
        QTest::keySequence(form_->Memo2, QKeySequence::Copy);
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied != nullptr);
        QCOMPARE(copied->text(), expected);
        QVERIFY(!copied->hasHtml());
        if (QApplication::clipboard()->supportsSelection()) {
            form_->Memo2->MoveToEnd();
            QTest::keySequence(form_->Memo2, QKeySequence::SelectAll);
            QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), form_->Memo2->toPlainText());
        }
    }

private:
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(BigSelectionTest)
#include "big_selection_test.moc"
