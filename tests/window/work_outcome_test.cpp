#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <memory>

#include "core/search/random_source.h"
#include "formats/bitmap/bitmap_codec.h"
#include "tests/window/held_jobs.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/work/long_work.h"
#include "window/lists/memo.h"
#include "window/picture_commands.h"

namespace {

// What the window shows that work may change.
struct TShown {
    std::vector<std::uint8_t> picture;
    QString created, found, title, findButtonTip;
    friend bool operator==(const TShown&, const TShown&) = default;
};
TShown Take(const TForm1& form) {
    return {EncodeBitmap(form.Image1->Picture()), form.Memo1->toPlainText(), form.Memo2->toPlainText(),
            form.windowTitle(), form.Button2->toolTip()};
}

// The picture's place in the window as the screen shows it.
QImage PictureOnScreen(TForm1& form) {
    return GrabFromScreen(form).copy(QRect(form.Image1->mapTo(&form, QPoint(0, 0)), form.Image1->size()));
}

// True once the job has run to its end on its worker, before the window's
// thread has heard of it: the worker's pool is idle. Events are not run
// meanwhile, so the window cannot hear of it either.
[[nodiscard]] bool JobReturned() { return QThreadPool::globalInstance()->waitForDone(kWorkEndsWithinMs); }

QProgressDialog* VisibleProgress(const TForm1& form) {
    auto* dialog = form.findChild<QProgressDialog*>();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The message boxes the window shows, their titles and texts.
QStringList Messages(const TForm1& form) {
    QStringList shown;
    for (const QMessageBox* box : form.findChildren<QMessageBox*>())
        if (box->isVisible()) shown << box->windowTitle() + " | " + box->text();
    return shown;
}

}  // namespace

class WorkOutcomeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
        // Squares for a search to find.
        for (int x : {100, 300, 500}) form_->Image1->Picture().FillRect(x, 200, x + 10, 210, kBlack);
    }
    void cleanup() {
        TLongWork::SetJobHook({});
        form_.reset();
    }

    // Escape that comes after the work's last look at its cancel, while the
    // window has not yet applied the result: the work ends as cancelled
    // work does, with nothing applied, not a part, not all, and the screen
    // shows the picture as it was. Without Escape, the same work applies
    // whole.
    void aCancelAfterTheWorksLastCheckAppliesNothing_data() {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("cancel");
        for (const char* work : {"placing", "search", "opening"}) {
            QTest::newRow(qPrintable(QString("%1, cancelled late").arg(work))) << work << true;
            QTest::newRow(qPrintable(QString("%1, to its end").arg(work))) << work << false;
        }
    }
    void aCancelAfterTheWorksLastCheckAppliesNothing() {
        QFETCH(QString, work);
        QFETCH(bool, cancel);
        QImage other(300, 200, QImage::Format_RGB32);
        other.fill(Qt::white);
        const QString otherPath = dir_.filePath("other.png");
        QVERIFY(other.save(otherPath));
        form_->UseGenerator(std::make_unique<TSeededRandomSource>(11));
        const TShown before = Take(*form_);
        QImage screenBefore;
        QTRY_VERIFY_WITH_TIMEOUT(!(screenBefore = PictureOnScreen(*form_)).isNull(), kShowsWithinMs);

        THeldJobs held;
        if (work == "placing")
            form_->PlaceSquares(100);
        else if (work == "search")
            QTest::mouseClick(form_->Button2, Qt::LeftButton);
        else
            QVERIFY(form_->Pictures->Open(otherPath));
        QVERIFY(form_->Work->Busy());
        QTRY_VERIFY_WITH_TIMEOUT(held.Held(), kShowsWithinMs);
        held.Release();
        QVERIFY(JobReturned());
        QVERIFY(form_->Work->Busy());  // the window has not heard yet
        if (cancel) QTest::keyClick(form_.get(), Qt::Key_Escape);
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->findChild<QProgressDialog*>(), nullptr);
        QVERIFY(form_->Button1->isEnabled() && !form_->Memo1->isReadOnly());

        const TShown after = Take(*form_);
        if (cancel) {
            QCOMPARE(after.created, before.created);
            QCOMPARE(after.found, before.found);
            QCOMPARE(after.title, before.title);
            QCOMPARE(after.findButtonTip, before.findButtonTip);
            QVERIFY(after.picture == before.picture);
            QTRY_COMPARE_WITH_TIMEOUT(PictureOnScreen(*form_), screenBefore, kShowsWithinMs);
        } else if (work == "placing") {
            QCOMPARE(after.created.count('\n'), 100);
            QVERIFY(after.picture != before.picture);
        } else if (work == "search") {
            QCOMPARE(after.found, QString("find position\n100,200\n300,200\n500,200"));
        } else {
            QCOMPARE(after.title, QString("other.png"));
        }
        QCOMPARE(Messages(*form_), QStringList{});
    }

    // Escape while a save runs does not hide that it failed: the save runs
    // to its end (a file half replaced could not be put back) and its
    // failure shows, naming the file and the reason; nothing else changes.
    void escapeDuringAFailingSaveStillShowsTheFailure_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inTheProgress");  // Escape in the progress dialog, else in the window
        for (bool inTheProgress : {false, true}) {
            const QString where = inTheProgress ? "Escape in the progress" : "Escape in the window";
            QTest::newRow(qPrintable("its folder is a file, " + where)) << "file.txt/picture.png" << inTheProgress;
            QTest::newRow(qPrintable("a folder has its name, " + where)) << "folder.png" << inTheProgress;
        }
    }
    void escapeDuringAFailingSaveStillShowsTheFailure() {
        QFETCH(QString, name);
        QFETCH(bool, inTheProgress);
        QFile file(dir_.filePath("file.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QDir(dir_.path()).mkpath("folder.png"));
        const QString path = dir_.filePath(name);
        const TShown before = Take(*form_);

        THeldJobs held;
        QVERIFY(form_->Pictures->Save(path));  // running: held past the window's patience
        QVERIFY(form_->Work->Busy());
        QTRY_VERIFY_WITH_TIMEOUT(held.Held(), kShowsWithinMs);
        if (inTheProgress) {
            QTRY_VERIFY_WITH_TIMEOUT(VisibleProgress(*form_), kShowsWithinMs);
            QTest::keyClick(VisibleProgress(*form_), Qt::Key_Escape);
        } else {
            QTest::keyClick(form_.get(), Qt::Key_Escape);
        }
        QCoreApplication::processEvents();
        QVERIFY(form_->Work->Busy());  // saving runs to its end
        held.Release();
        QVERIFY(WorkEnded(*form_));

        QTRY_COMPARE_WITH_TIMEOUT(Messages(*form_).size(), 1, kShowsWithinMs);
        const QString message = Messages(*form_).front();
        const QString prefix = "Cannot save the picture | " + QDir::toNativeSeparators(path) + ": ";
        QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
        QVERIFY(Take(*form_) == before);
        QVERIFY(QFileInfo(dir_.filePath("file.txt")).isFile());
        QVERIFY(QFileInfo(dir_.filePath("folder.png")).isDir());
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(WorkOutcomeTest)
#include "work_outcome_test.moc"
