// A document of several pages in the window: a 3-page TIFF joined by
// libtiff's own tools (ppm2tiff, tiffcp) from pages the test draws, between
// other pictures of its folder; and a PDF scan of the same pages, made by
// img2pdf.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "files/picture_file.h"
#include "tests/support/saved_picture.h"
#include "tests/window/held_jobs.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/folder_walk.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/view/passing_note.h"
#include "window/picture_commands.h"
#include "tests/support/tool_run.h"

namespace {

// A page or picture told by its squares: white with black 10 x 10 squares
// at these corners. Page 3 shares a square with page 1, which a search of
// page 3 finds only if the lists start afresh on each page.
const QStringList kSquaresOfA{"10,10"};
const QStringList kPages[] = {{"40,40", "200,100"}, {"60,60", "300,200"}, {"40,40", "100,250"}};
const QStringList kSquaresOfE{"380,280"};

QImage Drawn(const QStringList& corners) { return SquaresPicture({400, 300}, CornersOf(corners)); }

// corners drawn, as ppm2tiff writes the drawing: a TIFF of one page.
bool WriteTiffPage(const QString& folder, const QString& name, const QStringList& corners) {
    const QString ppm = name + ".ppm";
    return Drawn(corners).save(QDir(folder).filePath(ppm), "PPM") && RunTool(folder, "ppm2tiff", {ppm, name});
}

QString Lines(const QStringList& lines) { return (QStringList{"find position"} + lines).join('\n'); }

// One step of the walk: the key, and what is shown after it.
struct TStep {
    Qt::Key key;
    QString name;
    int page;             // of doc.tif's 3; 0: a picture of one page
    QStringList squares;  // of the picture or page shown
};

}  // namespace

class PageWalkTest : public QObject {
    Q_OBJECT

private slots:
    // a.png, doc.tif (3 pages, LZW) and e.tiff (one page), in name order.
    void initTestCase() {
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QVERIFY(Drawn(kSquaresOfA).save(PathOf("a.png"), "PNG"));
        QStringList pages;
        for (int i = 0; i < 3; ++i) {
            pages << QString("page%1.tif").arg(i + 1);
            QVERIFY(WriteTiffPage(dir_.path(), pages.back(), kPages[i]));
        }
        QVERIFY(RunTool(dir_.path(), "tiffcp", QStringList{"-c", "lzw"} + pages + QStringList{"doc.tif"}));
        QVERIFY(WriteTiffPage(dir_.path(), "e.tiff", kSquaresOfE));
        // Only the folder's pictures stay beside doc.tif.
        for (const QString& page : pages) {
            QVERIFY(QFile::remove(PathOf(page)));
            QVERIFY(QFile::remove(PathOf(page + ".ppm")));
        }
        QVERIFY(QFile::remove(PathOf("e.tiff.ppm")));
    }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
        QVERIFY(form_->Pictures->Open(PathOf("doc.tif")));
        QVERIFY(WorkEnded(*form_));
    }
    void cleanup() { form_.reset(); }

    // doc.tif opens at page 1 and says so; Ctrl+PageDown walks its pages,
    // then the folder's next file; Ctrl+PageUp back into its last page, then
    // page by page to the file before. Each page's search finds that page's
    // squares in fresh lists; Ctrl+Z brings back the lines of the page before.
    void walksPagesBeforeFiles() {
        QCOMPARE(form_->windowTitle(), QString("doc.tif (page 1 of 3)"));
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(form_->Memo2->toPlainText(), Lines(kPages[0]));
        const TStep steps[] = {
            {Qt::Key_PageDown, "doc.tif", 2, kPages[1]},
            {Qt::Key_PageDown, "doc.tif", 3, kPages[2]},
            {Qt::Key_PageDown, "e.tiff", 0, kSquaresOfE},
            {Qt::Key_PageUp, "doc.tif", 3, kPages[2]},
            {Qt::Key_PageUp, "doc.tif", 2, kPages[1]},
            {Qt::Key_PageUp, "doc.tif", 1, kPages[0]},
            {Qt::Key_PageUp, "a.png", 0, kSquaresOfA},
            {Qt::Key_PageDown, "doc.tif", 1, kPages[0]},
        };
        int n = 0;
        for (const TStep& step : steps) {
            const QString where = QString("step %1: ").arg(++n);
            const QString before = form_->Memo2->toPlainText();
            form_->Memo2->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);
            QTest::keyClick(form_->Memo2, step.key, Qt::ControlModifier);
            QVERIFY2(WorkEnded(*form_), qPrintable(where));
            const QMessageBox* box = form_->findChild<QMessageBox*>();
            QVERIFY2(!box, qPrintable(where + (box ? box->text() : QString())));
            const QString page = QString("page %1 of 3").arg(step.page);
            QCOMPARE(form_->windowTitle(), step.page ? QString("%1 (%2)").arg(step.name, page) : step.name);
            QAction* entry = form_->Walk->PageAction();
            QCOMPARE(entry->isVisible(), step.page != 0);
            if (step.page) QCOMPARE(entry->text(), "P" + page.mid(1));
            QCOMPARE(form_->Memo2->toPlainText(), Lines({}));
            QTest::keySequence(form_->Memo2, QKeySequence::Undo);
            QCOMPARE(form_->Memo2->toPlainText(), before);
            QTest::keySequence(form_->Memo2, QKeySequence::Redo);
            QVERIFY(ClickAndWait(*form_, form_->Button2));
            QCOMPARE(form_->Memo2->toPlainText(), Lines(step.squares));
        }
    }

    // Save writes the page shown, whichever it is.
    void savesTheShownPage() {
        QTemporaryDir out;
        for (int page = 1; page <= 3; ++page) {
            if (page > 1) {
                QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
                QVERIFY(WorkEnded(*form_));
            }
            const QString saved = QDir(out.path()).filePath(QString("page%1.png").arg(page));
            QVERIFY(form_->Pictures->Save(saved));
            QVERIFY(WorkEnded(*form_));
            QVERIFY(!form_->findChild<QMessageBox*>());
            QCOMPARE(QImage(saved).convertToFormat(QImage::Format_RGB32), Drawn(kPages[page - 1]));
        }
    }

    // Reading a page is long work like opening a picture: cancelled, it
    // leaves the page shown and its lists as they were, and the next step
    // reads that page again.
    void readingAPageCanBeCancelled() {
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        const QString found = form_->Memo2->toPlainText();
        {
            THeldJobs held;
            QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
            QTRY_VERIFY_WITH_TIMEOUT(held.Held(), kWorkEndsWithinMs);
            QVERIFY(form_->Work->Busy());
            QTest::keyClick(form_.get(), Qt::Key_Escape);
            QVERIFY(WorkEnded(*form_));
        }
        QCOMPARE(form_->Walk->PageAction()->text(), QString("Page 1 of 3"));
        QCOMPARE(form_->Memo2->toPlainText(), found);
        QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->windowTitle(), QString("doc.tif (page 2 of 3)"));
    }

    // A page that cannot be read says so once, with its number, in the
    // walk's note, and is passed over both ways while its document is shown.
    void passesOverAPageThatCannotBeRead() {
        QTemporaryDir dir;
        QVERIFY(WriteTiffPage(dir.path(), "page.tif", kPages[0]));
        QVERIFY(RunTool(dir.path(), "tiffcp", {"page.tif", "page.tif", "page.tif", "bad.tif"}));
        QVERIFY(RunTool(dir.path(), "tiffset", {"-d", "1", "-s", "259", "34712", "bad.tif"}));  // page 2: JPEG 2000
        QVERIFY(QFile::remove(QDir(dir.path()).filePath("page.tif")));
        QVERIFY(form_->Pictures->Open(QDir(dir.path()).filePath("bad.tif")));
        QVERIFY(WorkEnded(*form_));
        const struct {
            Qt::Key key;
            int page;     // shown after the step
            QString said;  // what the note says, in part
        } steps[] = {
            {Qt::Key_PageDown, 1, "page 2"},
            {Qt::Key_PageDown, 3, ""},
            {Qt::Key_PageUp, 1, ""},
            {Qt::Key_PageUp, 1, "First picture in the folder"},
        };
        for (const auto& step : steps) {
            form_->Walk->Note()->Label()->hide();
            QTest::keyClick(form_.get(), step.key, Qt::ControlModifier);
            QVERIFY(WorkEnded(*form_));
            QVERIFY(!form_->findChild<QMessageBox*>());  // said in place: the walk goes on
            const QString said = form_->Walk->Note()->Label()->isVisible() ? form_->Walk->Note()->Label()->text() : QString();
            QVERIFY2(step.said.isEmpty() ? said.isEmpty() : said.contains(step.said), qPrintable(said));
            QCOMPARE(form_->windowTitle(), QString("bad.tif (page %1 of 3)").arg(step.page));
        }
    }

    // A PDF scan walks its pages as a TIFF does, each page its own picture
    // (made by img2pdf from the pages as PNGs).
    void walksThePagesOfAPdf() {
        QTemporaryDir folder;
        QStringList pngs;
        for (int i = 0; i < 3; ++i) {
            pngs << QString("page%1.png").arg(i + 1);
            QVERIFY(Drawn(kPages[i]).save(QDir(folder.path()).filePath(pngs.back()), "PNG"));
        }
        // Debian's Python, which img2pdf is packaged for.
        QVERIFY(RunTool(folder.path(), "/usr/bin/python3",
                    QStringList{"-c", "import sys, img2pdf; open('doc.pdf', 'wb').write(img2pdf.convert(sys.argv[1:]))"} + pngs));
        for (const QString& png : pngs) QVERIFY(QFile::remove(QDir(folder.path()).filePath(png)));
        QVERIFY(form_->Pictures->Open(QDir(folder.path()).filePath("doc.pdf")));
        QVERIFY(WorkEnded(*form_));
        for (int page = 1; page <= 3; ++page) {
            if (page > 1) {
                QTest::keyClick(form_.get(), Qt::Key_PageDown, Qt::ControlModifier);
                QVERIFY(WorkEnded(*form_));
            }
            QCOMPARE(form_->windowTitle(), QString("doc.pdf (page %1 of 3)").arg(page));
            QVERIFY(ClickAndWait(*form_, form_->Button2));
            QCOMPARE(form_->Memo2->toPlainText(), Lines(kPages[page - 1]));
        }
    }

private:
    QString PathOf(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(PageWalkTest)
#include "page_walk_test.moc"
