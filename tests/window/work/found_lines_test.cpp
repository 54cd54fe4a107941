#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>

#include "core/lists/position_list.h"
#include "core/search/square_finder.h"
#include "formats/bitmap/bitmap_codec.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/work/found_lines.h"
#include "window/work/long_work.h"
#include "window/lists/memo_position_list.h"
#include "window/lists/memo.h"

namespace {

// An all-black picture this wide and high holds about half a million
// squares to find, far more than the find list takes in one step.
constexpr int kSide = 2130;
constexpr int kSquares = 500000;

struct TState {
    std::vector<std::uint8_t> picture;
    QString created, found, title;
    TTextPos anchor, cursor;
    friend bool operator==(const TState&, const TState&) = default;
};
TState Take(const TForm1& form) {
    return {EncodeBitmap(form.Image1->Picture()), form.Memo1->toPlainText(), form.Memo2->toPlainText(),
            form.windowTitle(), form.Memo2->Anchor(), form.Memo2->Position()};
}

// The lines a search straight into a copy of the find list leaves there.
QStringList DirectSearch(const TForm1& form) {
    TStringPositionList direct;
    for (const QString& line : form.Memo2->toPlainText().split('\n')) direct.Append(line.toStdString());
    ScanForSquares(form.Image1->Picture(), direct);
    QStringList lines;
    for (const std::string& line : direct.Lines()) lines << QString::fromStdString(line);
    return lines;
}

}  // namespace

class FoundLinesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
        form_->ShowPicture(TPixelSurface(kSide, kSide, kBlack), "dark");
        form_->Memo2->appendPlainText("30,30");  // a line already there keeps its square out
    }
    void cleanup() { form_.reset(); }

    // However many lines come, they are those a search straight into the
    // list adds, in order.
    void manyFoundLinesAreThoseOfASearchStraightIntoTheList() {
        const QStringList expected = DirectSearch(*form_);
        QVERIFY(expected.size() > kSquares);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(form_->Memo2->toPlainText().split('\n'), expected);
        QVERIFY(form_->windowTitle() != "dark");
    }

    // The lines go in slices, each short (the window draws and reads keys
    // between them); taken back after some slices, as Escape does, they
    // leave the list, its cursor and its undo as they were.
    void linesGoInSlicesAndTakenBackLeaveTheListAsItWas() {
        TMemo* memo = form_->Memo2;
        memo->SetCursor({0, 2}, {0, 4});
        const TState before = Take(*form_);
        TMemoPositionList list(memo);
        std::vector<std::string> lines;
        for (int i = 0; i < 1'000'000; ++i) lines.push_back(FormatPosition(i % 1000, i / 1000));
        TFoundLines found(list, memo, lines, {});
        int slices = 0;
        while (!found.Step() && ++slices < 2) {
        }
        QCOMPARE(slices, 2);  // not all at once
        QVERIFY(memo->Lines().Count() > 3);
        while (!found.Undo()) {
        }
        QVERIFY(Take(*form_) == before);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.IndexOf("0,0"), -1);
        // The step before the search's is still the last one to undo, and
        // nothing taken back is there to redo.
        memo->redo();
        QVERIFY(Take(*form_) == before);
        memo->undo();
        QCOMPARE(memo->toPlainText(), QString("find position"));
    }

    // A search whose lines come in several slices is still one step of the
    // list's undo: one Ctrl+Z takes back all its lines, the next the search
    // before, and what the user typed before them stays.
    void oneUndoTakesBackAWholeSearch() {
        form_->Memo2->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);
        form_->Memo2->MoveToEnd();
        QTest::keyClick(form_->Memo2, Qt::Key_Return);
        QTest::keyClicks(form_->Memo2, "1,1");
        QStringList texts{form_->Memo2->toPlainText()};
        // Black pictures of these sides: about 2,500 squares, then 2,900 more.
        for (int side : {150, 220}) {
            form_->ShowPicture(TPixelSurface(side, side, kBlack), "dark");
            const QStringList expected = DirectSearch(*form_);
            QVERIFY(ClickAndWait(*form_, form_->Button2));
            QCOMPARE(form_->Memo2->toPlainText().split('\n'), expected);
            QVERIFY(expected.size() - 1 - texts.back().count('\n') > 2000);  // lines added
            texts << form_->Memo2->toPlainText();
        }
        form_->Memo2->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);
        for (int undone = 1; undone <= 2; ++undone) {
            QTest::keySequence(form_->Memo2, QKeySequence::Undo);
            QCOMPARE(form_->Memo2->toPlainText(), texts[texts.size() - 1 - undone]);
        }
    }

private:
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(FoundLinesTest)
#include "found_lines_test.moc"
