/*
 * Starts the built program as a separate process with many argument lists and checks its exit
 * status, standard output and standard error. Most tests go through one helper that strips the
 * display settings; the one that needs the program's own window starts it directly. Another test
 * builds the form inside the test process and compares its list with the program's output. The
 * pictures and saved files share one temporary folder, filled once before the first test.
 */
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ui/Unit1.h"
#include "ui/image_view.h"
#include "ui/memo.h"
#include "ui/picture_commands.h"

namespace {

struct TRun {
    // Stays -1 when the program could not start, crashed or ran out of time, so such a run can't
    // pass for an expected 0, 1 or 2.
    int status = -1;
    QString out, err;
};

// Runs the program with no display at all: --find and --save need none.
TRun Run(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would inherit these from the test's own session. QT_QPA_PLATFORM goes too, since a
    // value such as offscreen would let a window open without a display and hide that the program
    // needed one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(BLACKSQUARES_PROGRAM, arguments);
    // Waits at most 60 seconds. The wait also fails if the program never started.
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) return {};
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the tests and their data functions, so both files exist for
    // every row.
    void initTestCase() {
        QImage nearBlack(60, 60, QImage::Format_RGB32);
        nearBlack.fill(Qt::white);
        // A 10 x 10 square with its top left corner at 20,20. Red, at 20, is its highest channel
        // and so decides which threshold takes it for black.
        for (int y = 20; y < 30; ++y)
            for (int x = 20; x < 30; ++x) nearBlack.setPixel(x, y, qRgb(20, 12, 3));
        QVERIFY(nearBlack.save(dir_.filePath("near-black.png")));
        QFile notPicture(dir_.filePath("notes.png"));
        QVERIFY(notPicture.open(QIODevice::WriteOnly));
        notPicture.write("hello");
    }

    void exitStatuses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");  // what standard error's line holds
        const QString notes = dir_.filePath("notes.png");
        // For rows with status 0 the last column is not compared.
        QTest::newRow("nothing found") << QStringList{"--find"} << 0 << "";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "";
        QTest::newRow("no such picture") << QStringList{"--find", dir_.filePath("missing.png")} << 1 << "missing.png: no such file";
        QTest::newRow("not a picture") << QStringList{"--find", notes} << 1 << "notes.png: ";
        // The folder "no" is never made, so an acceptable file name fails only at the writing: 1,
        // not the 2 of a wrong command line.
        QTest::newRow("nowhere to save") << QStringList{"--save", dir_.filePath("no/such.png")} << 1 << "such.png: ";
        QTest::newRow("unknown option") << QStringList{"--find", "--bogus"} << 2 << "bogus";
        // Run leaves no display, so this row gets its 2 only if the options are checked before a
        // window is needed.
        QTest::newRow("unknown option, window") << QStringList{"--bogus"} << 2 << "bogus";
        QTest::newRow("N not whole") << QStringList{"--find", "--place", "2.5"} << 2 << "--place";
        QTest::newRow("N negative") << QStringList{"--find", "--place", "-1"} << 2 << "--place";
        QTest::newRow("S not whole") << QStringList{"--find", "--seed", "x"} << 2 << "--seed";
        // 0 and 257 lie just outside the accepted range, 1 to 256.
        QTest::newRow("L below 1") << QStringList{"--find", "--black-below", "0"} << 2 << "--black-below";
        QTest::newRow("L above 256") << QStringList{"--find", "--black-below", "257"} << 2 << "--black-below";
        QTest::newRow("lossy save") << QStringList{"--save", dir_.filePath("a.jpg")} << 2 << "a.jpg";
        QTest::newRow("two pictures, window") << QStringList{notes, notes} << 2 << "one picture";
        QTest::newRow("an empty file name") << QStringList{"--find", ""} << 2 << "empty";
    }
    void exitStatuses() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        const TRun run = Run(arguments);
        QCOMPARE(run.status, status);
        if (status != 0) {
            // One newline in all means that the reason is a single line, with no further messages
            // from libraries.
            QVERIFY2(run.err.startsWith("blacksquares: ") && run.err.count('\n') == 1, qPrintable(run.err));
            QVERIFY2(run.err.contains(error), qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
    }

    // The same seed places the same squares everywhere: these are the
    // corners that the seeded generator's defined draws give.
    void placesTheSameSquaresForTheSameSeed() {
        const TRun run = Run({"--find", "--place", "3", "--seed", "301"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("123,244\n710,409\n895,367\n"));
        // Only the shape is checked, two digits, a point and three digits, as in 07.125.
        QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\d\\n$").match(run.err).hasMatch(), qPrintable(run.err));
    }

    // Standard output holds exactly the lines that the window's search adds.
    void findsWhatTheWindowFinds() {
        const TRun run = Run({"--find", "--place", "400", "--seed", "9"});
        QCOMPARE(run.status, 0);

        TForm1 form;
        // The generator must be in place before the squares are drawn, with the seed and count
        // given to the program above.
        form.UseGenerator(std::make_unique<TSeededRandomSource>(9));
        form.PlaceSquares(400);
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QStringList found = form.Memo2->toPlainText().split('\n');
        found.removeFirst();  // the header
        // join puts newlines only between lines, while the program ends its last line with one
        // too.
        QCOMPARE(run.out, found.join('\n') + '\n');
        // Keeps two nearly empty lists from passing as equal.
        QVERIFY(found.size() > 350);
    }

    void savesWhatItPlacedAndFindsItAgain() {
        const QString saved = dir_.filePath("placed.bmp");
        QCOMPARE(Run({"--save", saved, "--place", "5", "--seed", "4"}).status, 0);
        const TRun again = Run({"--find", saved});
        QCOMPARE(again.status, 0);
        QCOMPARE(again.out, Run({"--find", "--place", "5", "--seed", "4"}).out);
        // Five lines show that the equal outputs above are not both empty.
        QCOMPARE(again.out.count('\n'), 5);
    }

    // The window comes up at once, then the picture turns out unreadable:
    // its one line on standard error, and the program ends with 1.
    void aWindowOnAPictureThatCannotBeReadEndsWithItsReason() {
        // Not through Run: this program needs the display settings it inherits to bring up its
        // window.
        QProcess program;
        program.start(BLACKSQUARES_PROGRAM, {dir_.filePath("notes.png")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(err.startsWith("blacksquares: " + QDir::toNativeSeparators(dir_.filePath("notes.png")) + ": ") &&
                     err.count('\n') == 1,
                 qPrintable(err));
        QVERIFY(program.readAllStandardOutput().isEmpty());
    }

    void blackBelowTakesNearBlackForBlack() {
        const QString picture = dir_.filePath("near-black.png");
        QCOMPARE(Run({"--find", picture}).out, QString());
        QCOMPARE(Run({"--find", "--black-below", "20", picture}).out, QString());  // red 20 is not below 20
        // 20, 12 and 3 are all below 21, so the square counts as black and its corner is printed.
        QCOMPARE(Run({"--find", "--black-below", "21", picture}).out, QString("20,20\n"));
    }

private:
    // Made with the test object and deleted with it, files included.
    QTemporaryDir dir_;
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
