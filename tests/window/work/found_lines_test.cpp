#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "core/lists/position_list.h"
#include "core/search/square_finder.h"
#include "formats/bitmap/bitmap_codec.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/work/long_work.h"
#include "window/lists/memo.h"

namespace {

// An all-black picture this wide and high holds about half a million
// squares to find, far more than the find list takes in one step.
constexpr int kSide = 2130;
constexpr int kSquares = 500000;

// The longest the window's thread went without running its timers while it ran.
class TStallMeter {
public:
    TStallMeter() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, sinceLast_.restart());
        });
        sinceLast_.start();
        timer_.start();
    }
    // The gap still open counts: work may end in the middle of one.
    qint64 LongestMs() const { return std::max(longest_, sinceLast_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer sinceLast_;
    qint64 longest_ = 0;
};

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

    // However many lines come, the window keeps running its event loop; the
    // lines are those a search straight into the list adds, in order.
    void manyFoundLinesNeverStallTheWindow() {
        const QStringList expected = DirectSearch(*form_);
        QVERIFY(expected.size() > kSquares);

        // The click itself waits up to the window's patience; after it, the
        // search and the adding run while the meter watches.
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QElapsedTimer rest;
        rest.start();
        const TStallMeter meter;
        QVERIFY(WorkEnded(*form_));
        const qint64 restMs = rest.elapsed();
        QCOMPARE(form_->Memo2->toPlainText().split('\n'), expected);
        QVERIFY(form_->windowTitle() != "dark");
        // Loosely, and whatever the machine's load: lines added in one step
        // stall the loop for most of the work's time, slices for a small part
        // of it (the benchmark gives the figures).
        QVERIFY2(meter.LongestMs() * 4 < restMs,
                 qPrintable(QString("longest stall %1 ms of %2 ms").arg(meter.LongestMs()).arg(restMs)));
    }

    // Escape while the lines go in takes them all back: picture, lists,
    // cursor and title as they were; the next search still adds them all.
    void escapeWhileLinesGoInLeavesEverythingAsItWas() {
        const QStringList expected = DirectSearch(*form_);
        const TState before = Take(*form_);
        const int blocks = form_->Memo2->Lines().Count();
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->Lines().Count() > blocks + 1000, kWorkEndsWithinMs);
        QVERIFY(form_->Work->Busy());
        QTest::keyClick(form_.get(), Qt::Key_Escape);
        QVERIFY(WorkEnded(*form_));
        QVERIFY(Take(*form_) == before);
        QVERIFY(form_->Button2->isEnabled());

        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(form_->Memo2->toPlainText().split('\n'), expected);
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
