// The Save dialog suggests the shown picture's own name, with the chosen
// type's suffix; for the built-in picture, no name.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/picture_commands.h"
#include "tests/support/tool_run.h"

// Drives the Save dialog by key presses and compares the text in its name box with the expected
// suggestion. The picture files are written once into a temporary directory, while each test and
// each data row gets a fresh window, so no open picture or dialog carries over. A test opens a
// picture, waits for that work to end, presses Ctrl+S and finds the dialog among the window's
// children.
class SaveNameTest : public QObject {
    Q_OBJECT

private slots:
    // page06.png, and scan.tif of 3 pages joined by libtiff's tools.
    void initTestCase() {
        // Qt's own dialog is built of widgets, so the tests can find its type and name boxes and
        // send them keys.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(dir_.filePath("page06.png"), "PNG"));
        QVERIFY(image.save(dir_.filePath("p.ppm"), "PPM"));
        QVERIFY(RunTool(dir_.path(), "ppm2tiff", {"p.ppm", "p.tif"}));
        // The last name is the output; p.tif given three times makes the three pages.
        QVERIFY(RunTool(dir_.path(), "tiffcp", {"p.tif", "p.tif", "p.tif", "scan.tif"}));
    }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    void suggestsThePicturesOwnName_data() {
        QTest::addColumn<QString>("file");  // empty: the built-in picture
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("keys");  // pressed in the file type box
        QTest::addColumn<QString>("suggested");
        QTest::newRow("built-in") << "" << 1 << QList<int>{} << "";
        QTest::newRow("built-in, BMP") << "" << 1 << QList<int>{Qt::Key_Down} << "";
        QTest::newRow("a picture") << "page06.png" << 1 << QList<int>{} << "page06.png";
        QTest::newRow("a picture, BMP") << "page06.png" << 1 << QList<int>{Qt::Key_Down} << "page06.bmp";
        // Down then Up returns to the first type, so the suffix must be replaced each time, not
        // added: page06.png, page06.bmp, page06.png.
        QTest::newRow("a picture, BMP, PNG") << "page06.png" << 1 << QList<int>{Qt::Key_Down, Qt::Key_Up} << "page06.png";
        QTest::newRow("a page") << "scan.tif" << 2 << QList<int>{} << "scan-page2.png";
        QTest::newRow("a page, BMP") << "scan.tif" << 3 << QList<int>{Qt::Key_Down} << "scan-page3.bmp";
    }
    void suggestsThePicturesOwnName() {
        QFETCH(QString, file);
        QFETCH(int, page);
        QFETCH(QList<int>, keys);
        QFETCH(QString, suggested);
        if (!file.isEmpty()) {
            QVERIFY(form_->Pictures->OpenPage(dir_.filePath(file), page, {}));
            QVERIFY(WorkEnded(*form_));
        }
        QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
        QFileDialog* dialog = nullptr;
        // The lambda stores the dialog as it polls, and the null check comes before isVisible
        // because the dialog may not exist yet.
        QVERIFY(QTest::qWaitFor([&] { return (dialog = form_->findChild<QFileDialog*>()) && dialog->isVisible(); }, kShowsWithinMs));
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(types && name);
        for (const int key : keys) QTest::keyClick(types, Qt::Key(key));
        QCOMPARE(name->text(), suggested);
        // A failed check returns before this; the dialog, owned by the form, then goes with it in
        // cleanup.
        dialog->reject();
    }

    // A name the user typed stays when the type changes.
    void aTypedNameStays() {
        QVERIFY(form_->Pictures->Open(dir_.filePath("page06.png")));
        QVERIFY(WorkEnded(*form_));
        QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
        QFileDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = form_->findChild<QFileDialog*>()) && dialog->isVisible(); }, kShowsWithinMs));
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(types && name);
        name->clear();
        // Key events count as the user's edits: QLineEdit emits textEdited for them, but not for
        // setText.
        QTest::keyClicks(name, "mine");
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(name->text(), QString("mine"));
        dialog->reject();
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(SaveNameTest)
#include "save_name_test.moc"
