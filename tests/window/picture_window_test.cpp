/*
 * Drives a real TForm1 through opening, saving, drops, the context menu and the file dialogs, then
 * checks the picture, lists, title and geometry it shows. Each test, and each row of its data,
 * gets a new form on which one search has already run, while the folder dir_ lasts for the whole
 * run. A test writes its files, acts by a call or by simulated input, waits with WorkEnded, and
 * then compares. That wait has to come first, since an open or save may still be running when its
 * call returns. Failures are read with TakeMessage, and snapshots from Take show that nothing else
 * changed.
 */
#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <sys/stat.h>

#include <utility>

#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/view/picture_area.h"
#include "window/work/long_work.h"
#include "window/lists/memo.h"
#include "window/picture_commands.h"
#include "files/picture_file.h"
#include "window/start_from_command_line.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "formats/bitmap/bitmap_codec.h"
#include "formats/built_in_picture.h"

namespace {

// A white picture of this size with a black square at (20, 30).
QString MakePicture(const QTemporaryDir& dir, const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The square covers x 20 to 29 and y 30 to 39, so a picture must be at least 30 wide and 40
    // high to hold it. The 3000 by 40 row below just does.
    for (int y = 30; y < 40; ++y)
        for (int x = 20; x < 30; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
    const QString path = dir.filePath(name);
    // The suffix of the name picks the format. The tests pass .png names, which is lossless, so
    // single pixels can be compared exactly after reading.
    image.save(path);
    return path;
}

// The message box that a failure shows, closed once read; empty if none.
QString TakeMessage(TForm1& form) {
    QMessageBox* box = nullptr;
    // The box is looked for among the form's children while qWaitFor keeps events running, because
    // a failure may be reported some time after the call that caused it. The assignment inside the
    // condition keeps the box found by the last try.
    if (!QTest::qWaitFor([&] { return (box = form.findChild<QMessageBox*>()) && box->isVisible(); }, 20000)) return {};
    const QString text = box->text();
    box->close();
    // Waits until the box is gone as well as closed, so that a second call in the same test can't
    // find the old box and read its text again. If it stays, the text returned matches none of the
    // messages that the tests expect.
    if (!QTest::qWaitFor([&] { return form.findChild<QMessageBox*>() == nullptr; }, 20000)) return "(box stays open)";
    return text;
}

// Sends the two events of a drag directly to the widget. sendEvent returns only once the event is
// handled, so the data and both events can live on the stack. The enter event has to be accepted
// for any list of URLs, even one that the drop then refuses.
void Drop(QWidget& target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(300, 300);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
}

// The state that a failed open or save must leave alone.
struct TSnapshot {
    // The picture as encoded bytes: a copy that later drawing on the form's picture can't change,
    // and that compares by value.
    std::vector<std::uint8_t> picture;
    QString created, found, title;
    friend bool operator==(const TSnapshot&, const TSnapshot&) = default;
};
// Takes the picture, both lists and the title. Zoom, size and scroll position are not part of it,
// so a test that cares about those must check them itself.
TSnapshot Take(const TForm1& form) {
    return {EncodeBitmap(form.Image1->Picture()), form.Memo1->toPlainText(), form.Memo2->toPlainText(), form.windowTitle()};
}

}  // namespace

class PictureWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt's own dialogs are widgets under the form, so findChild can reach them and their fields. A
    // native dialog would offer no such widgets to type into or click.
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
        // Makes the first list differ from a fresh one. Together with the two button clicks below
        // it gives both lists and the title something to lose, so a test can tell whether they
        // were reset or left alone.
        form_->Memo1->appendPlainText("a line the user typed");
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
    }
    // Runs after a failed test too, so no window, open dialog or running work of one test reaches
    // the next.
    void cleanup() { form_.reset(); }

    // The lists start afresh: their lines were the built-in picture's.
    void opensAPictureWholeWithItsListsAfresh() {
        QVERIFY(form_->Pictures->Open(MakePicture(dir_, "small.png", {300, 200})));
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->windowTitle(), QString("small.png"));
        QCOMPARE(form_->Image1->Picture().Width(), 300);
        // Black at x 20 and white at x 19 pin the square's left edge, so a picture shifted by a
        // single column would fail.
        QCOMPARE(form_->Image1->Picture().Pixel(20, 30), kBlack);
        QCOMPARE(form_->Image1->Picture().Pixel(19, 30), kWhite);
        QCOMPARE(form_->Memo1->toPlainText(), QString("create position"));
        QCOMPARE(form_->Memo2->toPlainText(), QString("find position"));
        // Too small for the lists and buttons: the client area keeps room for them.
        QCOMPARE(form_->size(), QSize(857, 236));
        // The picture keeps its own size at its usual corner. The window's height follows from it,
        // 36 + 200 = 236, but its width does not: 10 + 300 is far below 857.
        QCOMPARE(form_->Image1->geometry(), QRect(10, 36, 300, 200));

        QVERIFY(ClickAndWait(*form_, form_->Button2));
        // The search reports the square by its top left corner, which is where MakePicture drew
        // it.
        QCOMPARE(form_->Memo2->toPlainText(), QString("find position\n20,30"));
        QVERIFY(form_->windowTitle() != "small.png");  // the search's time

        // No WorkEnded follows: the checks come at once, so ShowBuiltIn must have the picture,
        // list, title and sizes in place when it returns.
        form_->Pictures->ShowBuiltIn();
        QCOMPARE(form_->Memo2->toPlainText(), QString("find position"));
        QCOMPARE(form_->windowTitle(), QString("Form1"));
        QCOMPARE(form_->size(), QSize(1071, 646));
        QCOMPARE(form_->Image1->geometry(), QRect(10, 36, 1041, 610));
        QVERIFY(EncodeBitmap(form_->Image1->Picture()) == EncodeBitmap(BuiltInPicture()));
    }

    // Scrolled to its far corner, the screen shows the picture's last pixels.
    void aPictureLargerThanTheScreenScrolls_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("larger both ways") << QSize(2600, 1900);
        QTest::newRow("tall and narrow") << QSize(40, 3000);
        QTest::newRow("wide and low") << QSize(3000, 40);
    }
    void aPictureLargerThanTheScreenScrolls() {
        QFETCH(QSize, size);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = size.height() - 8; y < size.height(); ++y)  // the bottom right corner: blue
            for (int x = size.width() - 8; x < size.width(); ++x) image.setPixel(x, y, qRgb(0, 0, 255));
        const QString path = dir_.filePath("large.png");
        QVERIFY(image.save(path));
        QVERIFY(form_->Pictures->Open(path));
        QVERIFY(WorkEnded(*form_));
        const QRect available = form_->screen()->availableGeometry();
        QVERIFY(available.contains(form_->frameGeometry()));
        QVERIFY(form_->Image1->Zoom() < 1);  // opened at fit
        QTest::keyClick(form_.get(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(form_->Image1->Zoom(), 1.0);
        // Inside a QScrollArea a widget's parent is the viewport, and the viewport's parent is the
        // scroll area, hence two steps up. With another parentage the cast gives null and the next
        // line fails.
        auto* scroller = qobject_cast<QScrollArea*>(form_->Image1->parentWidget()->parentWidget());
        QVERIFY(scroller);
        QCOMPARE(scroller->pos(), QPoint(10, 36));
        // Both sides are true or false: a bar has a range exactly when the picture is long that
        // way. The limits 1000 and 700 only separate the rows' sizes, 40 from 2600 or 3000 across
        // and 40 from 1900 or 3000 down; they don't measure the screen. For 40 by 3000 just the
        // vertical bar may move.
        QCOMPARE(scroller->horizontalScrollBar()->maximum() > 0, size.width() > 1000);
        QCOMPARE(scroller->verticalScrollBar()->maximum() > 0, size.height() > 700);
        // The lists stay above the picture.
        QCOMPARE(form_->childAt(form_->Memo1->geometry().center()), form_->Memo1->viewport());

        // Scrolled as far as the bars go, once the scroll area has settled.
        auto shownAtTheCorner = [&]() -> QColor {
            scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
            scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
            // Lets the scrolling and painting happen before the screen is read, or the grab could
            // still show the earlier position.
            QCoreApplication::processEvents();
            // Four pixels in from the end lies inside the blue 8 by 8 corner: for 40 by 3000 the
            // blue covers x 32 to 39 and y 2992 to 2999, and this point is (36, 2996). Picture and
            // widget coordinates agree here because the zoom is 1.
            const QPoint corner = form_->Image1->mapTo(form_.get(), QPoint(size.width() - 4, size.height() - 4));
            if (!scroller->viewport()->rect().contains(scroller->viewport()->mapFrom(form_.get(), corner)))
                return Qt::transparent;  // out of view
            // Reads the pixel from the screen, not from the picture, so it proves what is visible.
            // The position is relative to the window, which is why the corner was mapped to the
            // form.
            return form_->screen()->grabWindow(form_->winId(), corner.x(), corner.y(), 1, 1).toImage().pixelColor(0, 0);
        };
        // The macro calls the lambda again on each try, so the bars are moved to their current
        // maximum each time, even if the range has grown since the last try.
        QTRY_COMPARE_WITH_TIMEOUT(shownAtTheCorner(), QColor(0, 0, 255), kShowsWithinMs);

        form_->Pictures->ShowBuiltIn();  // fits again: back where the layout has it
        QCOMPARE(form_->Image1->parentWidget(), form_.get());
        QCOMPARE(form_->Image1->geometry(), QRect(10, 36, 1041, 610));
    }

    // A picture larger than the window's room opens whole, zoomed to fit,
    // in the middle of the room; the next picture that fits opens at 1:1 in
    // its place again.
    void aLargePictureOpensAtFitInTheMiddle_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("larger both ways") << QSize(2600, 1900);
        QTest::newRow("tall and narrow") << QSize(40, 3000);
        QTest::newRow("wide and low") << QSize(3000, 40);
    }
    void aLargePictureOpensAtFitInTheMiddle() {
        QFETCH(QSize, size);
        QVERIFY(form_->Pictures->Open(MakePicture(dir_, "large.png", size)));
        QVERIFY(WorkEnded(*form_));
        // A picture shown at fit has no scroll area; one comes with the change to actual pixels,
        // as the scrolling test shows.
        QCOMPARE(form_->PictureArea->Scroller(), nullptr);
        const double zoom = form_->Image1->Zoom();
        QVERIFY2(zoom < 1, qPrintable(QString::number(zoom)));
        const QRect room = form_->PictureArea->Room(), shown = form_->Image1->geometry();
        QVERIFY(room.contains(shown));
        // Fitted: it meets the room's edges one way, and stands in the middle the other.
        QVERIFY(shown.width() == room.width() || shown.height() == room.height());
        // The gaps on the two sides may differ by one, since an odd remainder can't be halved: 7
        // spare pixels give 3 and 4. QRect::right() is the last column inside, for both
        // rectangles, so that offset cancels out.
        QVERIFY(std::abs((shown.left() - room.left()) - (room.right() - shown.right())) <= 1);
        QVERIFY(std::abs((shown.top() - room.top()) - (room.bottom() - shown.bottom())) <= 1);

        QVERIFY(form_->Pictures->Open(MakePicture(dir_, "small.png", {300, 200})));
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->Image1->Zoom(), 1.0);
        QCOMPARE(form_->Image1->geometry(), QRect(10, 36, 300, 200));
    }

    // The command line's options hold for the window's whole run: a picture
    // opened later is made black below the level too.
    void startOptionsHoldForPicturesOpenedLater() {
        TWindowStart options;
        options.blackBelow = 21;
        options.seed = 301;
        options.place = 3;
        StartWindow(*form_, options, [](const QString& reason) { QFAIL(qPrintable(reason)); });
        // The seed fixes the positions, so a change in how they are drawn changes these numbers.
        // The leading line break makes the first pair match a whole line, not the tail of a longer
        // number.
        QVERIFY2(form_->Memo1->toPlainText().endsWith("\n123,244\n895,367\n710,409"), qPrintable(form_->Memo1->toPlainText()));

        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 20; y < 30; ++y)
            for (int x = 20; x < 30; ++x) image.setPixel(x, y, qRgb(20, 12, 3));
        image.setPixel(40, 40, qRgb(21, 0, 0));  // red 21 is not below 21
        const QString path = dir_.filePath("near-black.png");
        QVERIFY(image.save(path));
        QVERIFY(form_->Pictures->Open(path));
        QVERIFY(WorkEnded(*form_));
        // The square's red, green and blue, 20, 12 and 3, are each below 21, so it turns black.
        // The pixel at (40, 40) with red 21 stays, and its value 21 shows that red is kept in the
        // lowest byte.
        QCOMPARE(form_->Image1->Picture().Pixel(25, 25), kBlack);
        QCOMPARE(form_->Image1->Picture().Pixel(40, 40), ColourValue(21));
    }

    void failuresLeaveEverythingAsItWas_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such file") << "missing.png" << "no such file";
        QTest::newRow("a folder") << "folder" << "folder";
        QTest::newRow("not a picture") << "notes.png" << "";
        QTest::newRow("truncated bitmap") << "cut.bmp" << "truncated";
        QTest::newRow("GIF cut short") << "cut.gif" << "the picture's data ends early";
        QTest::newRow("JPEG cut short") << "cut.jpg" << "the picture's data ends early";
        // A blocking open of a FIFO for reading waits until something opens it for writing, and
        // nothing here does. The row thus also checks that the attempt ends by itself.
        QTest::newRow("a FIFO") << "fifo" << "not a regular file (a FIFO)";
    }
    void failuresLeaveEverythingAsItWas() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Each row builds the whole set of files again and uses one of them. That works repeatedly
        // because mkpath succeeds on a folder that exists and WriteOnly empties a file before
        // writing.
        QDir(dir_.path()).mkpath("folder");
        for (const char* file : {"notes.png", "cut.bmp"}) {
            QFile f(dir_.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The length is given because the bytes contain zeros: without it QByteArray would
            // stop at the first zero and keep 3 bytes in place of 6.
            f.write(QByteArray(file) == "cut.bmp" ? QByteArray("BM\x10\0\0\0", 6) : QByteArray("hello"));
        }
        QImage square(40, 40, QImage::Format_RGB32);
        square.fill(Qt::white);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(square.save(&buffer, "jpg"));
        // The GIF ends right after its signature and its width and height, ten bytes in all. The
        // JPEG is a real one cut to half its length, so it begins properly and stops partway.
        for (const auto& [file, bytes] : {std::pair{"cut.gif", QByteArray("GIF89a\x28\0\x28\0", 10)}, {"cut.jpg", jpeg.left(jpeg.size() / 2)}}) {
            QFile f(dir_.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        ::mkfifo(QFile::encodeName(dir_.filePath("fifo")).constData(), 0600);
        const TSnapshot before = Take(*form_);
        const QString path = dir_.filePath(name);
        form_->Pictures->Open(path);  // false, or still running past the window's patience
        QVERIFY(WorkEnded(*form_));
        const QString message = TakeMessage(*form_);
        // The message names the file as the platform writes paths, then gives the reason. Checking
        // the start as well as the reason ties the box to this file.
        QVERIFY2(message.startsWith(QDir::toNativeSeparators(path) + ": "), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY(Take(*form_) == before);
    }

    void aFailedSaveSaysWhyAndChangesNothing() {
        const TSnapshot before = Take(*form_);
        form_->Pictures->Save(dir_.filePath("picture.jpg"));  // false, or failing past the window's patience
        QVERIFY(WorkEnded(*form_));
        QVERIFY(TakeMessage(*form_).contains(".bmp or .png"));
        // Here the suffix is one that saving takes, so the failure comes from the missing folder
        // and not from the name. The first box was already closed by TakeMessage, so the next text
        // read belongs to this save.
        form_->Pictures->Save(dir_.filePath("no/folder/picture.png"));  // may fail past the window's patience
        QVERIFY(WorkEnded(*form_));
        QVERIFY(TakeMessage(*form_).startsWith(QDir::toNativeSeparators(dir_.filePath("no/folder/picture.png"))));
        QVERIFY(Take(*form_) == before);
    }

    void aDroppedFileOpens() {
        Drop(*form_, {QUrl::fromLocalFile(MakePicture(dir_, "dropped.png", {120, 90}))});
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->windowTitle(), QString("dropped.png"));
        QCOMPARE(form_->Image1->Picture().Width(), 120);
    }

    void aDropOfSomethingElseSaysSo() {
        const TSnapshot before = Take(*form_);
        // Drop checks that the drag is accepted even for this web address, so the refusal comes as
        // a message after the drop, not as a drag that is turned away.
        Drop(*form_, {QUrl("https://example.org/picture.png")});
        QVERIFY(TakeMessage(*form_).contains("only files can be opened"));
        QVERIFY(Take(*form_) == before);
    }

    // A right click on the picture, the menu's items, and a click on one.
    void theContextMenuOffersThePictureCommands() {
        form_->Pictures->Open(MakePicture(dir_, "small.png", {300, 200}));
        QVERIFY(WorkEnded(*form_));
        // The menu runs its own event loop until it closes: read it and pick
        // "Built-in picture" from a timer meanwhile.
        QStringList items;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, [&] {
            // An open menu is a window of its own, so it is looked for among the top level
            // widgets.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* menu = qobject_cast<QMenu*>(w);
                if (!menu || !menu->isVisible()) continue;
                // Stops before the click, so that events handled during it can't start another
                // round that lists the items twice or clicks again.
                poll.stop();
                for (QAction* action : menu->actions())
                    if (action->isVisible()) items << action->text();  // what the menu shows
                // The index counts all the menu's actions, hidden ones and separators too, while
                // items holds just the visible ones. A new action placed before "Built-in picture"
                // means changing this number.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(2)).center());
            }
        });
        // Must start before the right click, since that click may not return until the menu has
        // closed.
        poll.start();
        // Through the window, as a click from the X server comes.
        QTest::mouseClick(form_->windowHandle(), Qt::RightButton, {}, form_->Image1->mapTo(form_.get(), QPoint(50, 50)));
        QTRY_COMPARE_WITH_TIMEOUT(items,
                                  (QStringList{"Open picture…", "Save picture as…", "Built-in picture", "Next picture in folder",
                                               "Previous picture in folder", "", "Black below…", "Exact squares only", "",
                                               "Show lists", "", "Fit in window", "Actual pixels", "Zoom in", "Zoom out",
                                               "Zoom: 100%"}),
                                  kShowsWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(form_->windowTitle(), QString("Form1"), kShowsWithinMs);
        QCOMPARE(form_->Image1->Picture().Width(), 1041);
    }

    // The Open dialog starts on every picture type at once; both dialogs
    // start in the shown picture's folder.
    void theDialogsStartInThePicturesFolder_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Open") << int(Qt::Key_O);
        QTest::newRow("Save") << int(Qt::Key_S);
    }
    void theDialogsStartInThePicturesFolder() {
        QFETCH(int, key);
        // A folder of its own, so a dialog that starts in a folder used earlier, such as dir_,
        // fails the comparison.
        QTemporaryDir folder;
        QVERIFY(form_->Pictures->Open(MakePicture(folder, "small.png", {300, 200})));
        QVERIFY(WorkEnded(*form_));
        QTest::keyClick(form_.get(), Qt::Key(key), Qt::ControlModifier);
        QFileDialog* dialog = nullptr;
        // The key press returns while the dialog is still open, so the dialog can be found and
        // driven from here without a timer, unlike the context menu.
        QVERIFY(QTest::qWaitFor([&] { return (dialog = form_->findChild<QFileDialog*>()) && dialog->isVisible(); }, kShowsWithinMs));
        // Canonical paths resolve symbolic links. Without that, a temporary folder reached through
        // a link would compare as a different one.
        QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
        if (key == Qt::Key_O) {
            QVERIFY2(dialog->selectedNameFilter().startsWith("All pictures ("), qPrintable(dialog->selectedNameFilter()));
            for (const char* pattern : {"*.png", "*.bmp", "*.pbm"}) QVERIFY(dialog->selectedNameFilter().contains(pattern));
        }
        dialog->reject();
    }

    void theStandardKeysOpenAndSaveThroughDialogs() {
        const QString saved = dir_.filePath("saved.png");
        // Marks the built-in picture so that the saved file can be told from it: the pixel at (1,
        // 1) is checked after reading back. Its three colour bytes all differ, so swapped channels
        // would show.
        form_->Image1->Picture().FillRect(0, 0, 3, 3, 0x00123456);
        QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
        QFileDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = form_->findChild<QFileDialog*>()) && dialog->isVisible(); }, 20000));
        dialog->selectFile(saved);
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class is virtual, so QFileDialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
        // The file's appearance shows that the save has begun; the WorkEnded that follows makes
        // sure it is complete before ReadPicture opens it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), kShowsWithinMs);
        QVERIFY(WorkEnded(*form_));
        QVERIFY(EncodeBitmap(ReadPicture(saved)) == EncodeBitmap(form_->Image1->Picture()));

        form_->Pictures->ShowBuiltIn();
        // The closed Save dialog has to be gone first, or the search for the Open dialog could
        // find it instead.
        QTRY_VERIFY_WITH_TIMEOUT(form_->findChild<QFileDialog*>() == nullptr, kShowsWithinMs);
        QTest::keyClick(form_.get(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return (dialog = form_->findChild<QFileDialog*>()) && dialog->isVisible(); }, 20000));
        dialog->selectFile(saved);
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
        QTRY_COMPARE_WITH_TIMEOUT(form_->windowTitle(), QString("saved.png"), kShowsWithinMs);
        QCOMPARE(form_->Image1->Picture().Pixel(1, 1), 0x00123456u);
    }

    // In the Save dialog, as a user does: choose a file type with the keys,
    // type a name. The type chosen decides the suffix of a name without one;
    // only the types that saving takes are offered.
    void theSaveDialogsFileTypeDecidesTheSuffix_data() {
        QTest::addColumn<QList<int>>("keys");  // pressed in the file type box
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("PNG, the first") << QList<int>{} << "photo" << "photo.png" << QByteArray("\x89PNG");
        QTest::newRow("BMP") << QList<int>{Qt::Key_Down} << "photo" << "photo.bmp" << QByteArray("BM");
        QTest::newRow("BMP, then PNG again") << QList<int>{Qt::Key_Down, Qt::Key_Up} << "photo" << "photo.png" << QByteArray("\x89PNG");
        // A typed suffix wins over the chosen type: with BMP selected, "photo.png" keeps its name
        // and is written as PNG.
        QTest::newRow("BMP, a .png typed") << QList<int>{Qt::Key_Down} << "photo.png" << "photo.png" << QByteArray("\x89PNG");
    }
    void theSaveDialogsFileTypeDecidesTheSuffix() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QByteArray, signature);
        // An empty folder for each row, so the list of files at the end must be exactly the one
        // expected name; a doubled suffix such as photo.png.bmp would be seen.
        QTemporaryDir dir;
        QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
        QFileDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = form_->findChild<QFileDialog*>()) && dialog->isVisible(); }, 20000));
        dialog->setDirectory(dir.path());
        // These are the object names that Qt's own file dialog gives its fields, so they exist
        // only while native dialogs are off, as initTestCase sets.
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(types && name);
        QCOMPARE(types->count(), 2);
        QVERIFY2(types->itemText(0).endsWith(" (*.png)"), qPrintable(types->itemText(0)));
        QVERIFY2(types->itemText(1).endsWith(" (*.bmp)"), qPrintable(types->itemText(1)));

        for (const int key : keys) QTest::keyClick(types, Qt::Key(key));
        QTest::keyClicks(name, typed);
        // The QPointer turns null when the dialog is deleted, so the wait below can test it at any
        // moment, where the plain pointer would dangle.
        const QPointer<QFileDialog> closing = dialog;  // it deletes itself once closed
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!closing || !closing->isVisible(), kShowsWithinMs);
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{saved});
        QFile file(dir.filePath(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Looks at the first bytes as well as the name, so a file with the right suffix but the
        // other format's content fails.
        QVERIFY(file.read(signature.size()) == signature);
        QVERIFY(EncodeBitmap(ReadPicture(file.fileName())) == EncodeBitmap(form_->Image1->Picture()));
    }

private:
    // Shared by all tests in the run: files from earlier tests stay, and a test that reuses a name
    // writes over the old file.
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(PictureWindowTest)
#include "picture_window_test.moc"
