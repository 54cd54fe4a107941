#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>

#include "formats/bitmap/bitmap_codec.h"
#include "formats/built_in_picture.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/folder_walk.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/view/passing_note.h"
#include "window/view/picture_area.h"
#include "window/picture_commands.h"

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A white picture of this width: each picture of the folder is told by its width.
void WritePicture(const QString& path, int width, const char* format) {
    QImage image(width, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(path, format));
}

// What the walk's note says, if it shows; empty if not.
QString NoteSays(TForm1& form) {
    QLabel* note = form.Walk->Note()->Label();
    return note->isVisible() ? note->text() : QString();
}

// The note stands in the bottom-left corner of the room where the picture
// is seen, clear of the middle, where the user looks.
bool InItsCorner(TForm1& form) {
    const QRect note = form.Walk->Note()->Label()->geometry();
    const QRect seen = form.PictureArea->SeenRoom();
    return seen.contains(note) && !note.contains(seen.center()) &&
           note.bottomLeft() == seen.bottomLeft() + QPoint(TPassingNote::kMargin, -TPassingNote::kMargin);
}

// One step of a walk: the key pressed, and what the window shows after it.
struct TStep {
    Qt::Key key;
    QString title;  // the picture shown
    int width;      // of that picture
    QString said;   // the start of the note (at an end, or why a picture cannot be read), or nothing
};

}  // namespace

class FolderWalkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // A locale whose order of names is not the bytes' (the C locale's is).
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Byte order puts "B.bmp" before "a.png", where the locale's order
        // would not; beside them: other types, a picture named in capitals,
        // and what is no picture of the folder.
        const QDir folder(dir_.path());
        WritePicture(folder.filePath("B.bmp"), 40, "BMP");
        WritePicture(folder.filePath("a.png"), 50, "PNG");
        Write(folder.filePath("c.pbm"), "P1\n33 2\n" + QByteArray(66, '0') + "\n");
        QVERIFY(folder.mkdir("d.png"));                            // a folder
        Write(folder.filePath("e.gif"), QByteArray("GIF89a\x28\0\x28\0", 10));  // cut short
        WritePicture(folder.filePath("f.jpg"), 60, "JPEG");
        WritePicture(folder.filePath("g.PNG"), 70, "PNG");
        QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath("h.png")).constData(), 0600), 0);  // never waited on
        Write(folder.filePath("notes.txt"), "not a picture\n");
        WritePicture(folder.filePath("zz.data"), 80, "PNG");      // a picture, not named as one
        WritePicture(folder.filePath(".hidden.png"), 90, "PNG");  // before them all, hidden
    }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    // From a.png back to the first picture, forward past a damaged one to
    // the last, and back again: the damaged one said once, then passed over.
    // The keys are pressed in a list, which leaves them to the window.
    void stepsThroughTheFoldersPicturesInNameOrder() {
        QVERIFY(form_->Pictures->Open(QDir(dir_.path()).filePath("a.png")));
        QVERIFY(WorkEnded(*form_));
        form_->Memo2->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);
        const QString found = form_->Memo2->toPlainText();
        const QString damaged = "e.gif: ";
        const TStep steps[] = {
            {Qt::Key_PageUp, "B.bmp", 40, ""},
            {Qt::Key_PageUp, "B.bmp", 40, "First picture in the folder"},
            {Qt::Key_PageDown, "a.png", 50, ""},
            {Qt::Key_PageDown, "c.pbm", 33, ""},
            {Qt::Key_PageDown, "c.pbm", 33, damaged},
            {Qt::Key_PageDown, "f.jpg", 60, ""},
            {Qt::Key_PageDown, "g.PNG", 70, ""},
            {Qt::Key_PageDown, "g.PNG", 70, "Last picture in the folder"},
            {Qt::Key_PageUp, "f.jpg", 60, ""},
            {Qt::Key_PageUp, "c.pbm", 33, ""},
            {Qt::Key_PageUp, "a.png", 50, ""},
            {Qt::Key_PageDown, "c.pbm", 33, ""},
            {Qt::Key_PageDown, "f.jpg", 60, ""},
        };
        int n = 0;
        for (const TStep& step : steps) {
            const QString where = QString("step %1").arg(++n);
            QLabel* note = form_->Walk->Note()->Label();
            note->hide();
            QTest::keyClick(QApplication::focusWidget(), step.key, Qt::ControlModifier);
            QVERIFY2(WorkEnded(*form_), qPrintable(where));
            QVERIFY2(!form_->findChild<QMessageBox*>(), qPrintable(where));  // the walk goes on: no box to close
            const QString said = NoteSays(*form_);
            QVERIFY2(step.said.isEmpty() ? said.isEmpty() : said.startsWith(step.said), qPrintable(where + ": " + said));
            if (!said.isEmpty()) QVERIFY2(InItsCorner(*form_), qPrintable(where));
            QCOMPARE(form_->windowTitle(), step.title);
            QCOMPARE(form_->Image1->Picture().Width(), step.width);
            QCOMPARE(form_->Memo2->toPlainText(), found);  // nothing typed into the list
        }
    }

    // A name that is no UTF-8 (Latin-1 "café") is a picture of the folder
    // like any other: listed with its own bytes, opened, and its neighbours
    // found from it both ways.
    void stepsThroughANameThatIsNoUtf8() {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        WritePicture(folder.filePath("a.png"), 50, "PNG");
        WritePicture(folder.filePath("latin1.png"), 55, "PNG");
        const QByteArray latin1 = QFile::encodeName(folder.path()) + "/caf\xe9.png";
        QCOMPARE(::rename(QFile::encodeName(folder.filePath("latin1.png")).constData(), latin1.constData()), 0);
        WritePicture(folder.filePath("d.png"), 65, "PNG");
        QVERIFY(form_->Pictures->Open(folder.filePath("a.png")));
        QVERIFY(WorkEnded(*form_));
        const TStep steps[] = {
            {Qt::Key_PageDown, "caf\\xe9.png", 55, ""},
            {Qt::Key_PageDown, "d.png", 65, ""},
            {Qt::Key_PageUp, "caf\\xe9.png", 55, ""},
            {Qt::Key_PageUp, "a.png", 50, ""},
        };
        for (const TStep& step : steps) {
            QTest::keyClick(form_.get(), step.key, Qt::ControlModifier);
            QVERIFY(WorkEnded(*form_));
            QVERIFY(!form_->findChild<QMessageBox*>());
            QVERIFY2(NoteSays(*form_).isEmpty(), qPrintable(NoteSays(*form_)));
            QCOMPARE(form_->windowTitle(), step.title);
            QCOMPARE(form_->Image1->Picture().Width(), step.width);
        }
        QCOMPARE(::unlink(latin1.constData()), 0);  // QTemporaryDir would find it by a decoded name, and miss
    }

    // A file passed over is that file, not its name: another folder's
    // b.png is shown in its turn, after this folder's b.png was damaged.
    void passesOverTheDamagedFileNotItsName() {
        QTemporaryDir first, second;
        Write(QDir(first.path()).filePath("b.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));  // cut short
        for (const auto& [dir, width] : {std::pair{&first, 50}, std::pair{&second, 51}})
            WritePicture(QDir(dir->path()).filePath("a.png"), width, "PNG");
        WritePicture(QDir(first.path()).filePath("c.png"), 70, "PNG");
        WritePicture(QDir(second.path()).filePath("b.png"), 61, "PNG");

        QVERIFY(form_->Pictures->Open(QDir(first.path()).filePath("a.png")));
        QVERIFY(WorkEnded(*form_));
        const struct {
            QString said;  // the start of the note, or nothing
            QString title;
            int width;
        } steps[] = {{"b.png: ", "a.png", 50}, {"", "c.png", 70}};
        for (const auto& step : steps) {
            form_->Walk->Note()->Label()->hide();
            QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
            QVERIFY(WorkEnded(*form_));
            QVERIFY(!form_->findChild<QMessageBox*>());
            const QString said = NoteSays(*form_);
            QVERIFY2(step.said.isEmpty() ? said.isEmpty() : said.startsWith(step.said), qPrintable(said));
            QCOMPARE(form_->windowTitle(), step.title);
            QCOMPARE(form_->Image1->Picture().Width(), step.width);
        }

        QVERIFY(form_->Pictures->Open(QDir(second.path()).filePath("a.png")));
        QVERIFY(WorkEnded(*form_));
        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QVERIFY(WorkEnded(*form_));
        QVERIFY(!form_->findChild<QMessageBox*>());
        QCOMPARE(form_->windowTitle(), QString("b.png"));
        QCOMPARE(form_->Image1->Picture().Width(), 61);
    }

    // A folder gone while its picture is shown says so in the walk's note,
    // with no box to close; the picture stays.
    void aFolderGoneSaysSoInTheNote() {
        auto dir = std::make_unique<QTemporaryDir>();
        const QString folder = dir->path();
        WritePicture(QDir(folder).filePath("a.png"), 50, "PNG");
        WritePicture(QDir(folder).filePath("b.png"), 60, "PNG");
        QVERIFY(form_->Pictures->Open(QDir(folder).filePath("a.png")));
        QVERIFY(WorkEnded(*form_));
        dir.reset();  // the folder and its pictures are gone
        QVERIFY(!QFileInfo::exists(folder));
        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QVERIFY(WorkEnded(*form_));
        QVERIFY(!form_->findChild<QMessageBox*>());
        QCOMPARE(NoteSays(*form_), QDir::toNativeSeparators(folder) + ": the folder is gone");
        QCOMPARE(form_->windowTitle(), QString("a.png"));
        QCOMPARE(form_->Image1->Picture().Width(), 50);
    }

    // Without a file there is no folder: the commands are disabled and the
    // keys do nothing, at start and after going back to the built-in picture.
    void theBuiltInPictureHasNoFolder() {
        for (int round = 0; round < 2; ++round) {
            for (QAction* action : {form_->Walk->NextAction(), form_->Walk->PreviousAction()}) QVERIFY(!action->isEnabled());
            for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp}) QTest::keyClick(form_.get(), key, Qt::ControlModifier);
            QVERIFY(WorkEnded(*form_));
            QCOMPARE(form_->windowTitle(), QString("Form1"));
            QVERIFY(EncodeBitmap(form_->Image1->Picture()) == EncodeBitmap(BuiltInPicture()));
            QVERIFY(!form_->Walk->Note()->Label()->isVisible());

            QVERIFY(form_->Pictures->Open(QDir(dir_.path()).filePath("a.png")));
            QVERIFY(WorkEnded(*form_));
            for (QAction* action : {form_->Walk->NextAction(), form_->Walk->PreviousAction()}) QVERIFY(action->isEnabled());
            form_->Pictures->ShowBuiltIn();
        }
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(FolderWalkTest)
#include "folder_walk_test.moc"
