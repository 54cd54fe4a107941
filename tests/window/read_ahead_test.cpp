// The folder walk's read-ahead on a real window: a step to a picture read
// ahead shows it without reading its file again, a read ahead stands only for
// the file as it was, damage found ahead says nothing until stepped onto, and
// reads are cancelled when the user moves away. Each test waits for the reads
// it checks, never for a time.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/tool_run.h"
#include "tests/window/held_jobs.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/folder_walk.h"
#include "window/lists/memo.h"
#include "window/view/image_view.h"
#include "window/view/passing_note.h"
#include "window/picture_commands.h"
#include "window/work/read_ahead.h"

namespace {

// A white picture of this width: each picture of a folder is told by its width.
void WritePicture(const QString& path, int width) {
    QImage image(width, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(path, "PNG"));
}

// A TIFF of two pages of these widths, white like WritePicture's, as
// libtiff's tools write it; what they are made from stays out of folder.
void WriteTwoPageTiff(const QString& folder, const QString& name, int firstWidth, int secondWidth) {
    QTemporaryDir parts;
    for (const auto& [part, width] : {std::pair{"1", firstWidth}, std::pair{"2", secondWidth}}) {
        QImage image(width, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(QDir(parts.path()).filePath(QString(part) + ".ppm"), "PPM"));
        QVERIFY(RunTool(parts.path(), "ppm2tiff", {QString(part) + ".ppm", QString(part) + ".tif"}));
    }
    QVERIFY(RunTool(parts.path(), "tiffcp", {"1.tif", "2.tif", QDir(folder).filePath(name)}));
}

// Every read of a file that the walk makes, ahead or for a step, while it
// lives. The hook shares what it records: a read may still be in it as this goes.
class TReadsSeen {
public:
    TReadsSeen() {
        TReadAhead::SetReadHook([seen = seen_](const TPageWanted& wanted, bool ahead, TWorkProgress&) {
            const std::lock_guard lock(seen->mutex);
            if (!ahead) seen->stepReads << QFileInfo(wanted.path).fileName();
        });
    }
    ~TReadsSeen() { TReadAhead::SetReadHook({}); }
    TReadsSeen(const TReadsSeen&) = delete;
    TReadsSeen& operator=(const TReadsSeen&) = delete;

    // The names read for a step (not ahead), since the last call.
    QStringList TakeStepReads() {
        const std::lock_guard lock(seen_->mutex);
        return std::exchange(seen_->stepReads, {});
    }

private:
    struct TSeen {
        std::mutex mutex;
        QStringList stepReads;
    };
    std::shared_ptr<TSeen> seen_ = std::make_shared<TSeen>();
};

// Holds the read ahead of the file called name until it is cancelled or
// released (at the latest as this goes), while it lives.
class THeldRead {
public:
    explicit THeldRead(const QString& name) {
        TReadAhead::SetReadHook([state = state_, name](const TPageWanted& wanted, bool ahead, TWorkProgress& progress) {
            if (!ahead) state->stepReads++;
            else if (QFileInfo(wanted.path).fileName() != name) state->otherReadsAhead++;
            if (!ahead || QFileInfo(wanted.path).fileName() != name) return;
            state->held = true;
            while (!state->released && !progress.Cancelled()) QThread::msleep(2);
            state->cancelled = progress.Cancelled();
        });
    }
    ~THeldRead() {
        state_->released = true;
        TReadAhead::SetReadHook({});
    }
    THeldRead(const THeldRead&) = delete;
    THeldRead& operator=(const THeldRead&) = delete;

    bool Held() const { return state_->held; }
    bool Cancelled() const { return state_->cancelled; }
    int StepReads() const { return state_->stepReads; }
    int OtherReadsAhead() const { return state_->otherReadsAhead; }  // of files not held
    void Release() { state_->released = true; }

private:
    struct TState {
        std::atomic<bool> held{false};
        std::atomic<bool> released{false};
        std::atomic<bool> cancelled{false};
        std::atomic<int> stepReads{0};
        std::atomic<int> otherReadsAhead{0};
    };
    std::shared_ptr<TState> state_ = std::make_shared<TState>();
};

// True once the reads ahead of what a step either way would show have ended.
[[nodiscard]] bool ReadAheadEnded(const TForm1& form) {
    return QTest::qWaitFor(
        [&] {
            for (bool forward : {true, false}) {
                const std::optional<TPageWanted> beside = form.Walk->Beside(forward);
                if (beside && !form.Walk->Ahead()->HasEnded(*beside)) return false;
            }
            return true;
        },
        kWorkEndsWithinMs);
}

QString NoteSays(const TForm1& form) {
    const QLabel* note = form.Walk->Note()->Label();
    return note->isVisible() ? note->text() : QString();
}

}  // namespace

class ReadAheadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() {
        form_.reset();
        TReadAhead::SetReadHook({});
    }

    // Once the neighbours are read ahead, each step shows its picture with no
    // read of its own, both ways; no more than the two neighbours are kept.
    void aStepToAPictureReadAheadReadsNothing() {
        QTemporaryDir dir;
        for (const auto& [name, width] : {std::pair{"a.png", 50}, std::pair{"b.png", 60}, std::pair{"c.png", 70}})
            WritePicture(QDir(dir.path()).filePath(name), width);
        TReadsSeen reads;
        QVERIFY(form_->Pictures->Open(QDir(dir.path()).filePath("b.png")));
        QVERIFY(WorkEnded(*form_));
        const struct {
            Qt::Key key;
            QString title;
            int width;
        } steps[] = {
            {Qt::Key_PageDown, "c.png", 70},
            {Qt::Key_PageUp, "b.png", 60},
            {Qt::Key_PageUp, "a.png", 50},
            {Qt::Key_PageDown, "b.png", 60},
        };
        for (const auto& step : steps) {
            QVERIFY(ReadAheadEnded(*form_));
            QVERIFY(form_->Walk->Ahead()->Kept() <= 2);
            reads.TakeStepReads();
            QTest::keyClick(form_.get(), step.key, Qt::ControlModifier);
            QVERIFY(WorkEnded(*form_));
            QCOMPARE(form_->windowTitle(), step.title);
            QCOMPARE(form_->Image1->Picture().Width(), step.width);
            QCOMPARE(reads.TakeStepReads(), QStringList{});
        }
    }

    // A step to a picture whose read ahead is still under way waits for that
    // read rather than reading the file a second time.
    void aStepWaitsForTheReadUnderWay() {
        QTemporaryDir dir;
        WritePicture(QDir(dir.path()).filePath("a.png"), 50);
        WritePicture(QDir(dir.path()).filePath("b.png"), 60);
        THeldRead held("b.png");
        QVERIFY(form_->Pictures->Open(QDir(dir.path()).filePath("a.png")));
        QVERIFY(WorkEnded(*form_));
        QTRY_VERIFY_WITH_TIMEOUT(held.Held(), kWorkEndsWithinMs);
        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        held.Release();
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->windowTitle(), QString("b.png"));
        QCOMPARE(form_->Image1->Picture().Width(), 60);
        QCOMPARE(held.StepReads(), 0);
        QVERIFY(!held.Cancelled());
    }

    // A file changed after it was read ahead is read again: the step shows
    // the file as it is.
    void aReadAheadStandsOnlyForTheFileAsItWas() {
        QTemporaryDir dir;
        WritePicture(QDir(dir.path()).filePath("a.png"), 50);
        WritePicture(QDir(dir.path()).filePath("b.png"), 60);
        QVERIFY(form_->Pictures->Open(QDir(dir.path()).filePath("a.png")));
        QVERIFY(WorkEnded(*form_));
        QVERIFY(ReadAheadEnded(*form_));
        WritePicture(QDir(dir.path()).filePath("b.png"), 61);  // rewritten in place
        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->Image1->Picture().Width(), 61);
    }

    // Damage found ahead says nothing by itself; stepped onto, it says why in
    // the walk's note, the shown picture stays, and the next step goes on.
    void damageFoundAheadWaitsForTheStep() {
        QTemporaryDir dir;
        WritePicture(QDir(dir.path()).filePath("a.png"), 50);
        QFile cut(QDir(dir.path()).filePath("b.png"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        QVERIFY(cut.write("\x89PNG\r\n\x1a\n", 8) == 8);  // cut short
        cut.close();
        WritePicture(QDir(dir.path()).filePath("c.png"), 70);
        QVERIFY(form_->Pictures->Open(QDir(dir.path()).filePath("a.png")));
        QVERIFY(WorkEnded(*form_));
        QVERIFY(ReadAheadEnded(*form_));
        QCoreApplication::processEvents();
        QCOMPARE(NoteSays(*form_), QString());
        QVERIFY(!form_->findChild<QMessageBox*>());

        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QVERIFY(WorkEnded(*form_));
        QVERIFY(!form_->findChild<QMessageBox*>());
        QVERIFY2(NoteSays(*form_).startsWith("b.png: "), qPrintable(NoteSays(*form_)));
        QCOMPARE(form_->windowTitle(), QString("a.png"));
        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->windowTitle(), QString("c.png"));
    }

    // Reads ahead stop when the user moves away: to another folder's
    // picture, or to the built-in picture.
    void readsAheadAreCancelledWhenTheUserMovesAway_data() {
        QTest::addColumn<bool>("toBuiltIn");
        QTest::newRow("another folder") << false;
        QTest::newRow("the built-in picture") << true;
    }
    void readsAheadAreCancelledWhenTheUserMovesAway() {
        QFETCH(bool, toBuiltIn);
        QTemporaryDir dir, other;
        WritePicture(QDir(dir.path()).filePath("a.png"), 50);
        WritePicture(QDir(dir.path()).filePath("b.png"), 60);
        WritePicture(QDir(other.path()).filePath("x.png"), 80);
        THeldRead held("b.png");
        QVERIFY(form_->Pictures->Open(QDir(dir.path()).filePath("a.png")));
        QVERIFY(WorkEnded(*form_));
        QTRY_VERIFY_WITH_TIMEOUT(held.Held(), kWorkEndsWithinMs);
        if (toBuiltIn) {
            form_->Pictures->ShowBuiltIn();
        } else {
            QVERIFY(form_->Pictures->Open(QDir(other.path()).filePath("x.png")));
            QVERIFY(WorkEnded(*form_));
        }
        QTRY_VERIFY_WITH_TIMEOUT(held.Cancelled(), kWorkEndsWithinMs);
        QCOMPARE(form_->Walk->Ahead()->Kept(), 0);
    }

    // A picture of more pixels than the read-ahead's limit is not held: its
    // read stops at its size, and a step to it reads it then and shows it.
    // One within the limit is held and a step reads nothing. A page of a
    // document likewise.
    void aPictureOverTheLimitIsNotHeldAndAStepStillShowsIt_data() {
        QTest::addColumn<bool>("document");
        QTest::addColumn<int>("width");  // of the picture a step forward shows, 30 high
        QTest::addColumn<bool>("held");
        QTest::newRow("a picture at the limit") << false << 60 << true;
        QTest::newRow("a picture a column over") << false << 61 << false;
        QTest::newRow("a page at the limit") << true << 60 << true;
        QTest::newRow("a page a column over") << true << 61 << false;
    }
    void aPictureOverTheLimitIsNotHeldAndAStepStillShowsIt() {
        QFETCH(bool, document);
        QFETCH(int, width);
        QFETCH(bool, held);
        QTemporaryDir dir;
        if (document) {
            WriteTwoPageTiff(dir.path(), "doc.tif", 50, width);
        } else {
            WritePicture(QDir(dir.path()).filePath("a.png"), 50);
            WritePicture(QDir(dir.path()).filePath("b.png"), width);
        }
        const QString shown = document ? "doc.tif" : "a.png", next = document ? "doc.tif" : "b.png";
        form_->Walk->Ahead()->SetMostPixels(60 * 30);
        TReadsSeen reads;
        QVERIFY(form_->Pictures->Open(QDir(dir.path()).filePath(shown)));
        QVERIFY(WorkEnded(*form_));
        QVERIFY(ReadAheadEnded(*form_));
        const std::optional<TPageWanted> beside = form_->Walk->Beside(true);
        QVERIFY(beside);
        QCOMPARE(form_->Walk->Ahead()->HasRead(*beside), held);
        reads.TakeStepReads();

        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->windowTitle(), document ? QString("doc.tif (page 2 of 2)") : QString("b.png"));
        QCOMPARE(form_->Image1->Picture().Width(), width);
        QCOMPARE(reads.TakeStepReads(), held ? QStringList{} : QStringList{next});
        QCOMPARE(NoteSays(*form_), QString());
    }

    // The window's own work does not share the processor with a read ahead:
    // a read under way stops as a search starts, quick or long, and is made
    // again once the search has ended, so that a step then reads nothing; a
    // read that had ended stays, and is not made again.
    void aReadUnderWayGivesWayToASearch_data() {
        QTest::addColumn<bool>("longSearch");
        QTest::newRow("a quick search") << false;
        QTest::newRow("a long search") << true;
    }
    void aReadUnderWayGivesWayToASearch() {
        QFETCH(bool, longSearch);
        QTemporaryDir dir;
        for (const auto& [name, width] : {std::pair{"a.png", 50}, std::pair{"b.png", 60}, std::pair{"c.png", 70}})
            WritePicture(QDir(dir.path()).filePath(name), width);
        THeldRead held("a.png");  // the previous: read after the next, c.png, has ended
        QVERIFY(form_->Pictures->Open(QDir(dir.path()).filePath("b.png")));
        QVERIFY(WorkEnded(*form_));
        QTRY_VERIFY_WITH_TIMEOUT(held.Held(), kWorkEndsWithinMs);
        QVERIFY(form_->Walk->Ahead()->HasRead(*form_->Walk->Beside(true)));
        {
            std::optional<THeldJobs> jobs;
            if (longSearch) jobs.emplace();
            QTest::mouseClick(form_->Button2, Qt::LeftButton);
            if (longSearch) {
                QTRY_VERIFY_WITH_TIMEOUT(jobs->Held(), kWorkEndsWithinMs);
                QVERIFY(form_->Work->Busy());
            }
            QTRY_VERIFY_WITH_TIMEOUT(held.Cancelled(), kWorkEndsWithinMs);  // while the search runs, if long
            if (longSearch) jobs->Release();
            QVERIFY(WorkEnded(*form_));
        }
        QVERIFY(form_->Memo2->toPlainText().startsWith("find position"));  // the search ran to its end
        held.Release();
        QVERIFY(ReadAheadEnded(*form_));
        QCOMPARE(held.OtherReadsAhead(), 1);  // c.png, once
        QTest::keyClick(form_.get(), Qt::Key_PageUp, Qt::ControlModifier);
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->Image1->Picture().Width(), 50);
        QCOMPARE(held.StepReads(), 0);
    }

private:
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(ReadAheadTest)
#include "read_ahead_test.moc"
