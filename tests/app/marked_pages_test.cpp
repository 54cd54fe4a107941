/*
 * Runs the program as a child process on small pictures made on the spot, and checks the marked
 * pages it writes, its exit code and its two output streams. Each test saves its pictures under
 * one temporary folder, runs the program there with relative paths, then reads the pages back from
 * "marked". That folder is made anew before each test or data row and removed after it, so no page
 * carries over, while the source pictures stay until they are overwritten.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A run that fails to start, crashes or times out keeps the status of -1, which matches neither
// exit code the tests expect (0 or 1).
struct TRun {
    int status = -1;
    QByteArray out, err;
};

// Runs the program with no display in dir.
TRun Run(const QString& dir, const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, so that a platform set for the test itself doesn't reach the
    // program.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir);
    program.start(BLACKSQUARES_PROGRAM, arguments);
    program.closeWriteChannel();
    // Past 30 seconds the run counts as failed, and QProcess's destructor kills the child.
    if (!program.waitForFinished(30000) || program.exitStatus() != QProcess::NormalExit) return {};
    return {program.exitCode(), program.readAllStandardOutput(), program.readAllStandardError()};
}

// A white picture of size with one black 10 x 10 square at (x, y).
void SavePicture(const QString& path, int x, int y, QSize size = {40, 30}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int dy = 0; dy < 10; ++dy)
        for (int dx = 0; dx < 10; ++dx) image.setPixel(x + dx, y + dy, qRgb(0, 0, 0));
    QVERIFY(image.save(path));
}

}  // namespace

class MarkedPagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkpath("marked") && QDir(dir_.path()).mkpath("sub"));
    }
    void cleanup() { QVERIFY(QDir(dir_.filePath("marked")).removeRecursively()); }

    // The outline is red and two pixels wide, all outside the square; the
    // square and what lies beyond the outline are as they were.
    void outlinesEachSquareOutsideIt_data() {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QColor>("colour");
        const QColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0);
        // With the square saved at (12, 8) it covers x 12 to 21 and y 8 to 17, so the outline
        // reaches out to x 10 and 23, y 6 and 19.
        QTest::newRow("square's corner") << QPoint(12, 8) << black;
        QTest::newRow("square's opposite corner") << QPoint(21, 17) << black;
        QTest::newRow("just left") << QPoint(11, 12) << red;
        QTest::newRow("two left") << QPoint(10, 12) << red;
        QTest::newRow("three left") << QPoint(9, 12) << white;
        QTest::newRow("just below") << QPoint(15, 18) << red;
        QTest::newRow("two below") << QPoint(15, 19) << red;
        QTest::newRow("three below") << QPoint(15, 20) << white;
        QTest::newRow("outer corner") << QPoint(23, 6) << red;
        QTest::newRow("beyond the outer corner") << QPoint(24, 5) << white;
    }
    void outlinesEachSquareOutsideIt() {
        QFETCH(QPoint, pixel);
        QFETCH(QColor, colour);
        SavePicture(dir_.filePath("page.jpg.bmp"), 12, 8);
        const TRun run = Run(dir_.path(), {"--find", "--marked", "marked", "page.jpg.bmp"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("12,8\n"));
        const QImage marked(dir_.filePath("marked/page.jpg.png"));
        // An image that failed to load has size 0 x 0 and stops here, before a pixel is read.
        QCOMPARE(marked.size(), QSize(40, 30));
        QCOMPARE(marked.pixelColor(pixel), colour);
    }

    // Pictures of the same name each get a page of their own, and the
    // renaming is said; one that cannot be read gets none.
    void givesPicturesOfTheSameNameAPageEach() {
        // The widths 40, 41 and 42 tell below which picture each page was made from.
        SavePicture(dir_.filePath("a.png"), 0, 0, {40, 30});
        SavePicture(dir_.filePath("sub/a.png"), 0, 0, {41, 30});
        SavePicture(dir_.filePath("a.bmp"), 0, 0, {42, 30});
        QFile broken(dir_.filePath("b.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("no picture") > 0);
        // Closing flushes the buffered bytes, so the program finds them on disk.
        broken.close();
        const TRun run = Run(dir_.path(), {"--find", "--jobs", "3", "--marked", "marked", "a.png", "sub/a.png", "b.png", "a.bmp"});
        QCOMPARE(run.status, 1);
        // Results follow the order of the arguments, even with three jobs.
        QCOMPARE(run.out, QByteArray("a.png:0,0\nsub/a.png:0,0\na.bmp:0,0\n"));
        QCOMPARE(QDir(dir_.filePath("marked")).entryList(QDir::Files), (QStringList{"a-2.png", "a-3.png", "a.png"}));
        QCOMPARE(QImage(dir_.filePath("marked/a.png")).width(), 40);
        QCOMPARE(QImage(dir_.filePath("marked/a-2.png")).width(), 41);
        QCOMPARE(QImage(dir_.filePath("marked/a-3.png")).width(), 42);
        const QList<QByteArray> err = run.err.split('\n');
        // Four lines each ended by a newline split into five pieces, the last empty; checking the
        // count first keeps the indexes below in range.
        QCOMPARE(err.size(), 5);
        QCOMPARE(err[0], QByteArray("blacksquares: sub/a.png: marked page written as marked/a-2.png, marked/a.png being another picture's"));
        QVERIFY2(err[1].startsWith("blacksquares: b.png: "), run.err);
        QCOMPARE(err[2], QByteArray("blacksquares: a.bmp: marked page written as marked/a-3.png, marked/a.png being another picture's"));
    }

    // A page that cannot be written is named as a failure, never waited on;
    // the squares found are written all the same.
    void aPageNotWrittenIsAFailure() {
        SavePicture(dir_.filePath("a.png"), 5, 5);
        // Opening a FIFO for writing normally blocks until a reader comes, and here none does; a
        // program that waited would hit the time limit in Run and give -1, not 1.
        QVERIFY(mkfifo(QFile::encodeName(dir_.filePath("marked/a.png")).constData(), 0644) == 0);
        const TRun run = Run(dir_.path(), {"--find", "--marked", "marked", "a.png"});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray("5,5\n"));
        QVERIFY2(run.err.startsWith("blacksquares: marked/a.png: "), run.err);
        QCOMPARE(Run(dir_.path(), {"--find", "--marked", "nowhere", "a.png"}).err,
                 QByteArray("blacksquares: nowhere: no such folder for the marked pages\n"));
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(MarkedPagesTest)
#include "marked_pages_test.moc"
