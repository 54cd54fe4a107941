// The title after a search: an opened picture keeps its name (and its page
// of a document) beside the squares found and the time; the built-in
// picture, as at start, is titled by the time alone.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/picture_commands.h"
#include "tests/support/tool_run.h"

namespace {

// A search's time, as the title shows it.
const QString kTime = "\\d\\d\\.\\d\\d\\d";

// White, with a black 10 x 10 square at each of count places in a row.
QImage WithSquares(int count) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < count; ++i)
        for (int y = 40; y < 50; ++y)
            for (int x = 20 + 40 * i; x < 30 + 40 * i; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

}  // namespace

class SearchTitleTest : public QObject {
    Q_OBJECT

private slots:
    // page03.png with 5 squares, one.png with 1, none.png with none, and
    // doc.tif of 3 pages (libtiff's tools join them) with page n holding n squares.
    void initTestCase() {
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QVERIFY(WithSquares(5).save(dir_.filePath("page03.png"), "PNG"));
        QVERIFY(WithSquares(1).save(dir_.filePath("one.png"), "PNG"));
        QVERIFY(WithSquares(0).save(dir_.filePath("none.png"), "PNG"));
        QStringList pages;
        for (int n = 1; n <= 3; ++n) {
            pages << QString("p%1.tif").arg(n);
            QVERIFY(WithSquares(n).save(dir_.filePath(pages.back() + ".ppm"), "PPM"));
            QVERIFY(RunTool(dir_.path(), "ppm2tiff", {pages.back() + ".ppm", pages.back()}));
        }
        QVERIFY(RunTool(dir_.path(), "tiffcp", pages + QStringList{"doc.tif"}));
    }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    // Started with no arguments the title is the described one: "Form1",
    // through placing squares, and the bare time after a search.
    void theBuiltInPictureIsTitledByTheTimeAlone() {
        QCOMPARE(form_->windowTitle(), QString("Form1"));
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->windowTitle(), QString("Form1"));
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QVERIFY2(QRegularExpression("^" + kTime + "$").match(form_->windowTitle()).hasMatch(), qPrintable(form_->windowTitle()));
    }

    void anOpenedPictureKeepsItsNameBesideCountAndTime_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");  // before the time
        QTest::newRow("five") << "page03.png" << 1 << "page03.png — 5 squares — ";
        QTest::newRow("one, singular") << "one.png" << 1 << "one.png — 1 square — ";
        QTest::newRow("none") << "none.png" << 1 << "none.png — 0 squares — ";
        QTest::newRow("a page of a document") << "doc.tif" << 2 << "doc.tif (page 2 of 3) — 2 squares — ";
    }
    void anOpenedPictureKeepsItsNameBesideCountAndTime() {
        QFETCH(QString, file);
        QFETCH(int, page);
        QFETCH(QString, title);
        QVERIFY(form_->Pictures->OpenPage(dir_.filePath(file), page, {}));
        QVERIFY(WorkEnded(*form_));
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        const QRegularExpression expected("^" + QRegularExpression::escape(title) + kTime + "$");
        QVERIFY2(expected.match(form_->windowTitle()).hasMatch(), qPrintable(form_->windowTitle()));
    }

    // Back from an opened picture, the built-in one is titled as at start.
    void theBuiltInPictureShownAgainIsTitledByTheTimeAlone() {
        QVERIFY(form_->Pictures->Open(dir_.filePath("one.png")));
        QVERIFY(WorkEnded(*form_));
        form_->Pictures->ShowBuiltIn();
        QCOMPARE(form_->windowTitle(), QString("Form1"));
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QVERIFY2(QRegularExpression("^" + kTime + "$").match(form_->windowTitle()).hasMatch(), qPrintable(form_->windowTitle()));
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(SearchTitleTest)
#include "search_title_test.moc"
