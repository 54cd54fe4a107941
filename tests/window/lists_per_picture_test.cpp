#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "tests/support/saved_picture.h"
#include "tests/window/held_jobs.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/folder_walk.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/picture_commands.h"

namespace {

// Two pictures of one folder, a.png first, that share the square at 40,40.
const QStringList kSquaresOfA{"40,40", "200,100"};
const QStringList kSquaresOfB{"40,40", "300,200"};

// A white picture with black 10 x 10 squares at the corners given, as
// another program writes it.
void WritePicture(const QString& path, const QStringList& corners) {
    QVERIFY(SquaresPicture({400, 300}, CornersOf(corners)).save(path, "PNG"));
}

void Drop(QWidget& target, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(300, 300);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
}

QString Lines(const QString& header, const QStringList& lines) { return (QStringList{header} + lines).join('\n'); }

// The ways a user opens another picture of the folder.
enum class TWay { kOpen, kNext, kDrop };

}  // namespace

class ListsPerPictureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        WritePicture(PathOf("a.png"), kSquaresOfA);
        WritePicture(PathOf("b.png"), kSquaresOfB);
    }
    // a.png searched, a line typed in the create list: what the user has
    // of the picture to be left.
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
        QVERIFY(form_->Pictures->Open(PathOf("a.png")));
        QVERIFY(WorkEnded(*form_));
        form_->Memo1->appendPlainText("a line the user typed");
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(form_->Memo2->toPlainText(), Lines("find position", kSquaresOfA));
    }
    void cleanup() { form_.reset(); }

    // After a.png, b.png's search lists b.png's squares, 40,40 included,
    // and none of a.png's; Ctrl+Z in each list brings a.png's lines back,
    // and redo clears them again.
    void anotherPictureStartsBothListsAfresh_data() {
        QTest::addColumn<TWay>("way");
        QTest::newRow("Open") << TWay::kOpen;
        QTest::newRow("next in the folder") << TWay::kNext;
        QTest::newRow("dropped") << TWay::kDrop;
    }
    void anotherPictureStartsBothListsAfresh() {
        QFETCH(TWay, way);
        const QString created = form_->Memo1->toPlainText(), found = form_->Memo2->toPlainText();
        switch (way) {
            case TWay::kOpen: QVERIFY(form_->Pictures->Open(PathOf("b.png"))); break;
            case TWay::kNext: QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier); break;
            case TWay::kDrop: Drop(*form_, PathOf("b.png")); break;
        }
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->windowTitle(), QString("b.png"));
        QCOMPARE(form_->Memo1->toPlainText(), QString("create position"));
        QCOMPARE(form_->Memo2->toPlainText(), QString("find position"));

        const struct {
            TMemo* memo;
            QString before, header;
        } lists[] = {{form_->Memo1, created, "create position"}, {form_->Memo2, found, "find position"}};
        for (const auto& [memo, before, header] : lists) {
            memo->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(memo->hasFocus(), kShowsWithinMs);
            QTest::keySequence(memo, QKeySequence::Undo);
            QCOMPARE(memo->toPlainText(), before);
            QTest::keySequence(memo, QKeySequence::Redo);
            QCOMPARE(memo->toPlainText(), header);
        }

        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(form_->Memo2->toPlainText(), Lines("find position", kSquaresOfB));
    }

    // Stepping on over pictures without a search leaves the lines of the
    // last picture searched one Ctrl+Z away: the lists already fresh give
    // no step to undo.
    void theLastLinesStayOneUndoAway() {
        const QString found = form_->Memo2->toPlainText();
        for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageDown}) {
            QTest::keyClick(form_.get(), key, Qt::ControlModifier);
            QVERIFY(WorkEnded(*form_));
        }
        QCOMPARE(form_->windowTitle(), QString("b.png"));
        form_->Memo2->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);
        QTest::keySequence(form_->Memo2, QKeySequence::Undo);
        QCOMPARE(form_->Memo2->toPlainText(), found);
    }

    // Only one piece of work runs at a time: a picture cannot be opened
    // while a search runs, so the search's lines are the picture's it
    // searched; nor can a search start while a picture is read.
    void aSearchAndAnOpeningNeverOverlap() {
        form_->Image1->Picture().FillRect(100, 200, 110, 210, kBlack);  // a new square of a.png
        const QString created = form_->Memo1->toPlainText();
        auto held = std::make_unique<THeldJobs>();
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(held->Held() && form_->Work->Busy(), kShowsWithinMs);
        QVERIFY(!form_->Pictures->Open(PathOf("b.png")));
        Drop(*form_, PathOf("b.png"));
        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        held->Release();
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->Image1->Picture().Width(), 400);
        QCOMPARE(form_->Image1->Picture().Pixel(200, 100), kBlack);  // still a.png
        QCOMPARE(form_->Memo2->toPlainText(), Lines("find position", kSquaresOfA + QStringList{"100,200"}));
        QCOMPARE(form_->Memo1->toPlainText(), created);

        held.reset();  // before the next takes the hook
        held = std::make_unique<THeldJobs>();
        QVERIFY(form_->Pictures->Open(PathOf("b.png")));
        QTRY_VERIFY_WITH_TIMEOUT(held->Held() && form_->Work->Busy(), kShowsWithinMs);
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        held->Release();
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->windowTitle(), QString("b.png"));
        QCOMPARE(form_->Memo1->toPlainText(), QString("create position"));
        QCOMPARE(form_->Memo2->toPlainText(), QString("find position"));
    }

private:
    QString PathOf(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(ListsPerPictureTest)
#include "lists_per_picture_test.moc"
