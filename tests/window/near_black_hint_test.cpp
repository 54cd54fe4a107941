// The hint after a search that found nothing on a page of near-black marks:
// said once for the picture, in a passing note that names "Black below…",
// with the title and the find list as the search left them; never for the
// built-in picture, nor when something was found. The scanned-looking pages
// are drawn by ImageMagick.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "tests/support/tool_run.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/near_black_hint.h"
#include "window/view/passing_note.h"
#include "window/picture_commands.h"

namespace {

// A page of 400 x 300 on white, with 20 x 20 marks of this fill at (40, 40)
// and (200, 100), drawn by ImageMagick; and a 10 x 10 square of pure black
// at (300, 200) when withBlack.
bool DrawPage(const QString& folder, const QString& name, const QString& fill, bool withBlack) {
    QStringList arguments{"-size", "400x300", "xc:white", "-fill", fill, "-draw", "rectangle 40,40 59,59", "-draw",
                          "rectangle 200,100 219,119"};
    if (withBlack) arguments << "-fill" << "black" << "-draw" << "rectangle 300,200 309,209";
    return RunTool(folder, "convert", arguments << name);
}

QString NoteSays(const TForm1& form) {
    const QLabel* note = form.NearBlack->Note()->Label();
    return note->isVisible() ? note->text() : QString();
}

}  // namespace

class NearBlackHintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QVERIFY(DrawPage(dir_.path(), "scanned.png", "rgb(20,20,20)", false));
        QVERIFY(DrawPage(dir_.path(), "scanned-too.png", "rgb(40,30,50)", false));
        QVERIFY(DrawPage(dir_.path(), "grey.png", "rgb(100,100,100)", false));
        QVERIFY(DrawPage(dir_.path(), "found.png", "rgb(20,20,20)", true));
        QVERIFY(DrawPage(dir_.path(), "white.png", "white", false));
    }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
    }
    void cleanup() { form_.reset(); }

    void saysSoOnlyWhenNothingWasFoundAndNearBlackSquaresStand_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("hinted");
        QTest::addColumn<QString>("found");  // the find list after the search
        QTest::newRow("near-black marks") << "scanned.png" << true << "find position";
        QTest::newRow("dark marks, unevenly dark") << "scanned-too.png" << true << "find position";
        QTest::newRow("grey marks, above the level") << "grey.png" << false << "find position";
        QTest::newRow("a black square found") << "found.png" << false << "find position\n300,200";
        QTest::newRow("a white page") << "white.png" << false << "find position";
    }
    void saysSoOnlyWhenNothingWasFoundAndNearBlackSquaresStand() {
        QFETCH(QString, file);
        QFETCH(bool, hinted);
        QFETCH(QString, found);
        QVERIFY(form_->Pictures->Open(QDir(dir_.path()).filePath(file)));
        QVERIFY(WorkEnded(*form_));
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(form_->Memo2->toPlainText(), found);
        const int squares = found.count('\n');
        const QRegularExpression title(QString("^%1 — %2 squares? — \\d\\d\\.\\d\\d\\d$").arg(QRegularExpression::escape(file)).arg(squares));
        QVERIFY2(title.match(form_->windowTitle()).hasMatch(), qPrintable(form_->windowTitle()));
        if (hinted)
            QVERIFY2(NoteSays(*form_).contains("Black below…"), qPrintable(NoteSays(*form_)));
        else
            QCOMPARE(NoteSays(*form_), QString());
    }

    // Once for a picture: a second search of it says nothing more; the next
    // picture shown may be told again.
    void saysSoOncePerPicture() {
        const struct {
            QString file;  // opened first, or empty: the same picture again
            bool hinted;
        } searches[] = {{"scanned.png", true}, {"", false}, {"scanned-too.png", true}, {"", false}};
        int n = 0;
        for (const auto& search : searches) {
            const QString where = QString("search %1").arg(++n);
            if (!search.file.isEmpty()) {
                QVERIFY(form_->Pictures->Open(QDir(dir_.path()).filePath(search.file)));
                QVERIFY(WorkEnded(*form_));
            }
            form_->NearBlack->Note()->Label()->hide();
            QVERIFY(ClickAndWait(*form_, form_->Button2));
            QVERIFY2(NoteSays(*form_).isEmpty() != search.hinted, qPrintable(where));
        }
    }

    // The built-in picture is never hinted at, near-black squares or not:
    // its title stays the bare time, as at start.
    void neverForTheBuiltInPicture() {
        form_->Image1->Picture().FillRect(100, 300, 120, 320, 0x00141414);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(form_->Memo2->toPlainText(), QString("find position"));
        QCOMPARE(NoteSays(*form_), QString());
        QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\d$").match(form_->windowTitle()).hasMatch(), qPrintable(form_->windowTitle()));
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(NearBlackHintTest)
#include "near_black_hint_test.moc"
