#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "window/Unit1.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitized.h"
#include "tests/window/work_waits.h"
#include "cli/command_line.h"
#include "core/picture/black_below.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/picture_commands.h"
#include "files/picture_file.h"
#include "formats/bitmap/bitmap_codec.h"
#include "formats/built_in_picture.h"

namespace {

struct TRun {
    int status = -1;
    int signal = 0;  // the signal that ended it, if one did
    QString out, err;
    bool started = false;
};

// Runs the program with no display at all: --find and --save need none.
// setUp runs in the child just before the program starts (to change its
// standard streams or limits). A run that did not end says so in the log.
TRun Run(const QStringList& arguments, const std::function<void()>& setUp = {}) {
    const TProgramRun run = RunProgram(BLACKSQUARES_PROGRAM, arguments, {.folder = {}, .input = {}, .setUp = setUp, .display = false, .started = {}});
    if (!run.ended) qWarning("blacksquares %s: %s", qPrintable(arguments.join(' ')), qPrintable(run.Story()));
    return {run.status, run.signal, run.signal ? QString() : QString::fromLocal8Bit(run.out), QString::fromLocal8Bit(run.err), run.started};
}

// Starts the program's window on the test's own X server.
void StartWindow(QProcess& program, const QStringList& arguments) {
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(BLACKSQUARES_PROGRAM, arguments);
    QVERIFY(program.waitForStarted());
}

// What the X screen shows where a new window stands, against a window
// showing picture: nothing if it shows exactly that, else the first pixel
// that differs. The create list must show its green face (the screen
// is black where no window is); the lists cover the picture's top and are
// otherwise left out.
QString ScreenMismatch(const TPixelSurface& picture) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRect lists[] = {{428, 8, 185, 125}, {634, 8, 213, 123}};
    // The first pixel that differs with the client area at origin, or nothing.
    auto mismatchAt = [&](QPoint origin) -> QString {
        if (!QRect(QPoint(0, 0), screen.size()).contains(QRect(origin, QSize(1071, 646)))) return "off the screen";
        if (screen.pixelColor(origin + QPoint(520, 100)) != QColor(192, 220, 192)) return "no window";
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                const QPoint inWindow(10 + x, 36 + y);
                if (lists[0].contains(inWindow) || lists[1].contains(inWindow)) continue;
                const QRgb rgb = screen.pixel(origin + inWindow);
                const auto shown = static_cast<ColourValue>(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16);
                if (shown != picture.Pixel(x, y))
                    return QString("%1,%2 shows %3, not %4").arg(x).arg(y).arg(shown, 6, 16, QChar('0')).arg(picture.Pixel(x, y), 6, 16, QChar('0'));
            }
        return {};
    };
    // The window asks for its client area at (182, 98); a window manager
    // that honours that puts its frame there instead, and the client area a
    // border and a title bar further in.
    for (int dy = 0; dy <= 60; ++dy)
        for (int dx = 0; dx <= 20; ++dx)
            if (mismatchAt(QPoint(182 + dx, 98 + dy)).isEmpty()) return {};
    return mismatchAt(QPoint(182, 98));
}

// Puts the file open at fd in place of standard output.
void OutputTo(int fd) {
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

// Standard output into a pipe whose reading end is closed already.
void OutputToAClosedPipe() {
    int ends[2];
    if (pipe(ends) != 0) _exit(99);
    close(ends[0]);
    OutputTo(ends[1]);
}

}  // namespace

Q_DECLARE_METATYPE(std::function<void()>)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QImage nearBlack(60, 60, QImage::Format_RGB32);
        nearBlack.fill(Qt::white);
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
        QVERIFY(QFile::exists(dir_.filePath("fifo.png")) || mkfifo(QFile::encodeName(dir_.filePath("fifo.png")).constData(), 0644) == 0);
        QTest::newRow("nothing found") << QStringList{"--find"} << 0 << "";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "";
        QTest::newRow("no such picture") << QStringList{"--find", dir_.filePath("missing.png")} << 1 << "missing.png: no such file";
        QTest::newRow("not a picture") << QStringList{"--find", notes} << 1 << "notes.png: ";
        QTest::newRow("nowhere to save") << QStringList{"--save", dir_.filePath("no/such.png")} << 1 << "such.png: ";
        QTest::newRow("unknown option") << QStringList{"--find", "--bogus"} << 2 << "unknown option --bogus (see --help)";
        QTest::newRow("unknown option, window") << QStringList{"--bogus"} << 2 << "unknown option --bogus (see --help)";
        QTest::newRow("N not whole") << QStringList{"--find", "--place", "2.5"} << 2 << "--place";
        QTest::newRow("N negative") << QStringList{"--find", "--place", "-1"} << 2 << "--place";
        QTest::newRow("S not whole") << QStringList{"--find", "--seed", "x"} << 2 << "--seed";
        QTest::newRow("L below 1") << QStringList{"--find", "--black-below", "0"} << 2 << "--black-below";
        QTest::newRow("L above 256") << QStringList{"--find", "--black-below", "257"} << 2 << "--black-below";
        QTest::newRow("lossy save") << QStringList{"--save", dir_.filePath("a.jpg")} << 2 << "a.jpg";
        QTest::newRow("two pictures, window") << QStringList{notes, notes} << 2 << "one picture";
        QTest::newRow("exact without find") << QStringList{"--exact"} << 2 << "--exact goes with --find";
        QTest::newRow("exact, save only") << QStringList{"--exact", "--save", dir_.filePath("e.png")} << 2 << "--exact goes with --find";
        QTest::newRow("an empty file name") << QStringList{"--find", ""} << 2 << "empty";
        // The ends of each range are allowed.
        QTest::newRow("N 0") << QStringList{"--find", "--place", "0"} << 0 << "";
        QTest::newRow("S 0") << QStringList{"--find", "--seed", "0"} << 0 << "";
        QTest::newRow("S largest") << QStringList{"--find", "--seed", "18446744073709551615"} << 0 << "";
        QTest::newRow("L 1") << QStringList{"--find", "--black-below", "1"} << 0 << "";
        QTest::newRow("L 256") << QStringList{"--save", dir_.filePath("black.png"), "--black-below", "256"} << 0 << "";
        QTest::newRow("S past the largest") << QStringList{"--find", "--seed", "18446744073709551616"} << 2 << "--seed";
        // Refused at once, before a first square: it would run for minutes and run out of memory.
        QTest::newRow("N over the limit") << QStringList{"--find", "--place", "1000001"} << 2 << "at most 1000000";
        QTest::newRow("N far over the limit") << QStringList{"--find", "--place", "2147483647"} << 2 << "at most 1000000";
        QTest::newRow("N over the limit, window") << QStringList{"--place", "2147483647"} << 2 << "at most 1000000";
        QTest::newRow("help-all") << QStringList{"--help-all"} << 0 << "";
        QTest::newRow("Qt's options with --find") << QStringList{"-platform", "offscreen", "--find"} << 0 << "";
        QTest::newRow("Qt's options with --save") << QStringList{"--save", dir_.filePath("qt.png"), "-display", ":9", "-reverse"} << 0 << "";
        QTest::newRow("saving onto a FIFO") << QStringList{"--save", dir_.filePath("fifo.png")} << 1 << "fifo.png: not a regular file: it is a FIFO";
        // A name's line breaks and terminal escapes never reach standard error raw.
        QTest::newRow("a name with a line break") << QStringList{"--find", dir_.filePath("two\nlines\x1b[31m.png")} << 1
                                                  << "two\\nlines\\x1b[31m.png: no such file";
        QTest::newRow("a name with a line break, usage") << QStringList{"--save", "a\u2028b\r.jpg"} << 2 << "a\\u2028b\\r.jpg";
    }
    void exitStatuses() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        const TRun run = Run(arguments);
        QVERIFY2(run.status == status, qPrintable(run.err));
        if (status != 0) {
            QVERIFY2(run.err.startsWith("blacksquares: ") && run.err.count('\n') == 1, qPrintable(run.err));
            QVERIFY2(run.err.contains(error), qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
    }

    void helpAllListsQtsOptionsToo() {
        const TRun help = Run({"--help"});
        const TRun all = Run({"--help-all"});
        QVERIFY(help.out.contains("--place <N>") && !help.out.contains("platform"));
        QVERIFY(all.out.startsWith(help.out.section("\n\n", 0, 0)) && all.out.contains("--place <N>"));
        QVERIFY2(all.out.contains("-platform <name>") && all.out.contains("-display <display>"), qPrintable(all.out));
    }

    // The usage line names the program as users type it, whatever path or
    // link started it, as every error line does.
    void usageNamesTheProgramWhateverStartedIt() {
        const QString link = dir_.filePath("renamed link");
        QVERIFY(QFile::exists(link) || QFile::link(BLACKSQUARES_PROGRAM, link));
        for (const QString& program : {QString(BLACKSQUARES_PROGRAM), link}) {
            for (const char* help : {"--help", "--help-all"}) {
                QProcess run;
                run.start(program, {QString(help)});
                QVERIFY(run.waitForFinished(kProgramEndsWithinMs));
                const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
                QVERIFY2(out.startsWith("Usage: blacksquares [options] [PICTURE...]\n"), qPrintable(out));
            }
            QProcess wrong;
            wrong.start(program, {"--find", "--bogus"});
            QVERIFY(wrong.waitForFinished(kProgramEndsWithinMs));
            QCOMPARE(QString::fromLocal8Bit(wrong.readAllStandardError()), QString("blacksquares: unknown option --bogus (see --help)\n"));
        }
    }

    // Options the program does not know are named as they were typed, in
    // its own words, on one line, with the way to the right ones.
    void unknownOptionsAreNamedAsTyped_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("long") << QStringList{"--find", "--bogus"} << "blacksquares: unknown option --bogus (see --help)\n";
        QTest::newRow("with a value") << QStringList{"--find", "--bogus=3"} << "blacksquares: unknown option --bogus (see --help)\n";
        QTest::newRow("one dash, as Qt's own options") << QStringList{"--find", "-bogus"}
                                                       << "blacksquares: unknown option -bogus (see --help)\n";
        QTest::newRow("one letter") << QStringList{"-x"} << "blacksquares: unknown option -x (see --help)\n";
        QTest::newRow("two") << QStringList{"--find", "--bogus", "-x"}
                             << "blacksquares: unknown options --bogus, -x (see --help)\n";
    }
    void unknownOptionsAreNamedAsTyped() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const TRun run = Run(arguments);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, error);
        QVERIFY(run.out.isEmpty());
    }

    // --help (and the man page made from it) says first what the program is
    // for, and ends with examples of the work it is for, each of which runs.
    void helpOpensWithWhatTheProgramIsForAndEndsWithExamples() {
        const QString help = Run({"--help"}).out;
        const QString description = help.section("\n\n", 0, 0).section('\n', 1);
        QVERIFY2(description.startsWith("Finds solid black 10 x 10 marks in scans and pictures"), qPrintable(help));
        const qsizetype examples = help.indexOf("\nExamples:\n");
        QVERIFY2(examples > help.indexOf("\nArguments:\n") && help.indexOf("\nArguments:\n") > 0, qPrintable(help));
        QStringList commands;
        for (const QString& line : help.mid(examples).split('\n'))
            if (line.startsWith("  blacksquares ")) commands << line.trimmed();
        QCOMPARE(commands, (QStringList{"blacksquares --find --recursive scans",
                                        "blacksquares --find --format csv scans/*.png > found.csv",
                                        "blacksquares --find --marked marked scans/*.png"}));
        // Each example runs as shown, in a folder that has what it names.
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath("scans/sub"));
        QVERIFY(QFile::copy(dir_.filePath("near-black.png"), work.filePath("scans/p1.png")));
        QVERIFY(QFile::copy(dir_.filePath("near-black.png"), work.filePath("scans/sub/p2.png")));
        QFile notes(work.filePath("scans/notes.txt"));  // passed over beneath the folder, as the example says
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("scanned on Monday\n") > 0);
        notes.close();
        for (const QString& command : commands) {
            QStringList arguments = command.split(' ').mid(1);
            arguments.removeAll(">");
            arguments.removeAll("found.csv");
            if (arguments.contains("scans/*.png")) arguments.replace(arguments.indexOf("scans/*.png"), "scans/p1.png");
            if (arguments.contains("--marked")) QVERIFY(QDir(work.path()).mkpath("marked"));
            const TProgramRun run = RunProgram(BLACKSQUARES_PROGRAM, arguments, {.folder = work.path(), .input = {}, .setUp = {}, .display = false, .started = {}});
            QVERIFY2(run.status == 0, qPrintable(command + ": " + run.Story()));
        }
        QVERIFY(QFile::exists(work.filePath("marked/p1.png")));
    }

    void placeTakesUpToAMillionSquares_data() {
        QTest::addColumn<QString>("n");
        QTest::addColumn<bool>("taken");
        QTest::newRow("none") << "0" << true;
        QTest::newRow("the limit") << "1000000" << true;
        QTest::newRow("one more") << "1000001" << false;
        QTest::newRow("more than a 64-bit number") << "99999999999999999999" << false;
    }
    void placeTakesUpToAMillionSquares() {
        QFETCH(QString, n);
        QFETCH(bool, taken);
        QString error;
        const std::optional<TCommandLine> options = ParseCommandLine({"blacksquares", "--find", "--place", n}, error);
        QCOMPARE(options.has_value(), taken);
        QVERIFY2(taken || error.contains("1000000"), qPrintable(error));
        if (taken) QCOMPARE(QString::number(options->place), n);
    }

    // Found lines that cannot be written are never lost unreported. A
    // standard output closed at the start is not taken by a file of the
    // program's. A pipe closed by its reader ends the run as it ends every
    // filter: quietly, by SIGPIPE, unless the caller ignores that signal.
    void aFailedWriteOfTheLinesSaysWhy_data() {
        QTest::addColumn<std::function<void()>>("setUp");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("error");
        const QStringList find{"--find", "--place", "3", "--seed", "301"};
        const QString saved = dir_.filePath("closed-output.bmp");
        QTest::newRow("closed") << std::function<void()>([] { close(STDOUT_FILENO); }) << find << 1 << 0
                                << "blacksquares: standard output: Bad file descriptor\n";
        QTest::newRow("closed, saving first") << std::function<void()>([] { close(STDOUT_FILENO); })
                                              << (QStringList(find) << "--save" << saved) << 1 << 0
                                              << "blacksquares: standard output: Bad file descriptor\n";
        QTest::newRow("closed, nothing to write") << std::function<void()>([] { close(STDOUT_FILENO); })
                                                  << QStringList{"--save", saved} << 0 << 0 << "";
        QTest::newRow("all three closed") << std::function<void()>([] {
            for (int fd = 0; fd <= 2; ++fd) close(fd);
        }) << (QStringList(find) << "--save" << saved) << 1 << 0 << "";
        QTest::newRow("full") << std::function<void()>([] { OutputTo(open("/dev/full", O_WRONLY)); }) << find << 1 << 0
                              << "blacksquares: standard output: No space left on device\n";
        QTest::newRow("closed pipe") << std::function<void()>([] {
            OutputToAClosedPipe();
            signal(SIGPIPE, SIG_DFL);
        }) << find << -1 << int(SIGPIPE) << "";
        QTest::newRow("closed pipe, SIGPIPE ignored") << std::function<void()>([] {
            OutputToAClosedPipe();
            signal(SIGPIPE, SIG_IGN);
        }) << find << 1 << 0 << "blacksquares: standard output: Broken pipe\n";
    }
    void aFailedWriteOfTheLinesSaysWhy() {
        QFETCH(std::function<void()>, setUp);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(int, signal);
        QFETCH(QString, error);
        const QString saved = dir_.filePath("closed-output.bmp");
        QFile::remove(saved);
        const TRun run = Run(arguments, setUp);
        QCOMPARE(run.status, status);
        QCOMPARE(run.signal, signal);
        QCOMPARE(run.err, error);
        // A file opened on descriptor 1 would have taken the lines.
        if (arguments.contains("--save")) QCOMPARE(QFileInfo(saved).size(), qint64(EncodeBitmap(ReadPicture(saved)).size()));
    }

    // Running out of memory ends the run with a reason, not an abort.
    void runningOutOfMemorySaysSo() {
        if (kSanitized) QSKIP("the sanitizers reserve more address space than any limit allows");
        const auto limitMemory = [] {
            const rlimit limit{150 << 20, 150 << 20};
            setrlimit(RLIMIT_AS, &limit);
        };
        if (Run({"--find"}, limitMemory).status != 0) QSKIP("the program needs more than 150 MiB to start here");
        const TRun run = Run({"--find", "--place", "1000000"}, limitMemory);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, QString("blacksquares: not enough memory\n"));
    }

    // The same seed places the same squares everywhere: these are the
    // corners that the seeded generator's defined draws give.
    void placesTheSameSquaresForTheSameSeed() {
        const TRun run = Run({"--find", "--place", "3", "--seed", "301"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("123,244\n710,409\n895,367\n"));
        QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\d\\n$").match(run.err).hasMatch(), qPrintable(run.err));
    }

    // Standard output holds exactly the lines that the window's search adds.
    void findsWhatTheWindowFinds() {
        const TRun run = Run({"--find", "--place", "400", "--seed", "9"});
        QCOMPARE(run.status, 0);

        TForm1 form;
        form.UseGenerator(std::make_unique<TSeededRandomSource>(9));
        form.PlaceSquares(400);
        QVERIFY(WorkEnded(form));
        QVERIFY(ClickAndWait(form, form.Button2));
        QStringList found = form.Memo2->toPlainText().split('\n');
        found.removeFirst();  // the header
        QCOMPARE(run.out, found.join('\n') + '\n');
        QVERIFY(found.size() > 350);
    }

    // In the format that the name's extension says, whatever its letter
    // case, and the program reads it back.
    void savesWhatItPlacedAndFindsItAgain_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");  // of the file's bytes
        QTest::newRow("bmp") << "placed.bmp" << QByteArray("BM");
        QTest::newRow("BMP") << "PHOTO.BMP" << QByteArray("BM");
        QTest::newRow("Bmp") << "Photo.Bmp" << QByteArray("BM");
        QTest::newRow("png") << "placed.png" << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("PNG") << "X.PNG" << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("pNg") << "x.pNg" << QByteArray("\x89PNG\r\n\x1a\n");
    }
    void savesWhatItPlacedAndFindsItAgain() {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        const QString saved = dir_.filePath(name);
        QCOMPARE(Run({"--save", saved, "--place", "5", "--seed", "4"}).status, 0);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(start.size()), start);
        const TRun again = Run({"--find", saved});
        QCOMPARE(again.status, 0);
        QCOMPARE(again.out, Run({"--find", "--place", "5", "--seed", "4"}).out);
        QCOMPARE(again.out.count('\n'), 5);
    }

    // The window comes up at once, then the picture turns out unreadable:
    // its one line on standard error, and the program ends with 1.
    void aWindowOnAPictureThatCannotBeReadEndsWithItsReason() {
        const TProgramRun run = RunProgram(BLACKSQUARES_PROGRAM, {dir_.filePath("notes.png")}, {.folder = {}, .input = {}, .setUp = {}, .display = true, .started = {}});
        QVERIFY2(run.status == 1, qPrintable(run.Story()));
        const QString err = QString::fromLocal8Bit(run.err);
        QVERIFY2(err.startsWith("blacksquares: " + QDir::toNativeSeparators(dir_.filePath("notes.png")) + ": ") &&
                     err.count('\n') == 1,
                 qPrintable(run.Story()));
        QVERIFY(run.out.isEmpty());
    }

    void blackBelowTakesNearBlackForBlack() {
        const QString picture = dir_.filePath("near-black.png");
        QCOMPARE(Run({"--find", picture}).out, QString());
        QCOMPARE(Run({"--find", "--black-below", "20", picture}).out, QString());  // red 20 is not below 20
        QCOMPARE(Run({"--find", "--black-below", "21", picture}).out, QString("20,20\n"));
    }

    // The options of a window run take effect as the window opens: what the
    // X screen shows of the new window's picture.
    void theWindowStartsWithTheOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("level");  // --black-below's
        QTest::addColumn<bool>("squares");  // the three squares of seed 301
        QTest::newRow("--place, --seed") << QStringList{"--place", "3", "--seed", "301"} << 1 << true;
        // The built-in picture is black and white: only 256 changes it.
        QTest::newRow("--black-below 256") << QStringList{"--black-below", "256"} << 256 << false;
    }
    void theWindowStartsWithTheOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, level);
        QFETCH(bool, squares);
        TPixelSurface expected = BuiltInPicture();
        BlackenBelow(expected, level);
        if (squares)
            for (const QPoint& s : {QPoint(123, 244), QPoint(710, 409), QPoint(895, 367)})
                expected.FillRect(s.x(), s.y(), s.x() + 10, s.y() + 10, kBlack);

        QProcess program;
        const auto end = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished();
        });
        StartWindow(program, arguments);
        // A loaded machine may take long to start a program: waits for the
        // window as long as a run may take, unless the program ends first.
        QString mismatch;
        (void)QTest::qWaitFor([&] { return (mismatch = ScreenMismatch(expected)).isEmpty() || program.state() == QProcess::NotRunning; },
                        kProgramEndsWithinMs);
        QVERIFY2(program.state() == QProcess::Running,
                 qPrintable(QString("the program ended with status %1 before its window showed").arg(program.exitCode())));
        QVERIFY2(mismatch.isEmpty(), qPrintable("the screen after " + QString::number(kProgramEndsWithinMs / 1000) + " s: " + mismatch));
    }

    // Every number an option takes, at both ends of the range that --help
    // (and through it the man page) and the README give: both ends are
    // taken, one past either end is refused with a line that names the
    // option, the value and the range.
    void numbersAreTakenToTheEndsOfTheirDocumentedRanges_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("context");  // the rest of a command line that runs
        QTest::addColumn<QStringList>("taken");    // lowest, highest
        QTest::addColumn<QStringList>("refused");  // one below, one above
        QTest::addColumn<QString>("helpSays");     // the range in the option's help; empty: only its error gives it
        // Too small for a square: a million placed end at once.
        const QString tiny = dir_.filePath("tiny.png");
        QImage five(5, 5, QImage::Format_RGB32);
        five.fill(Qt::white);
        QVERIFY(five.save(tiny));
        const QString nearBlack = dir_.filePath("near-black.png");
        QTest::newRow("--place") << "--place" << QStringList{"--find", tiny} << QStringList{"0", "1000000"}
                                 << QStringList{"-1", "1000001"} << "at most 1000000";
        QTest::newRow("--seed") << "--seed" << QStringList{"--find", tiny} << QStringList{"0", "18446744073709551615"}
                                << QStringList{"-1", "18446744073709551616"} << "";
        QTest::newRow("--black-below") << "--black-below" << QStringList{"--find", nearBlack} << QStringList{"1", "256"}
                                       << QStringList{"0", "257"} << "1-256";
        // Two pictures: the workers are started only for several.
        QTest::newRow("--jobs") << "--jobs" << QStringList{"--find", nearBlack, nearBlack} << QStringList{"1", "256"}
                                << QStringList{"0", "257"} << "1 to 256";
    }
    void numbersAreTakenToTheEndsOfTheirDocumentedRanges() {
        QFETCH(QString, option);
        QFETCH(QStringList, context);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, refused);
        QFETCH(QString, helpSays);
        for (const QString& value : taken) {
            const TRun run = Run(context + QStringList{option, value});
            QVERIFY2(run.status == 0, qPrintable(option + ' ' + value + ": " + run.err));
        }
        for (const QString& value : refused) {
            const TRun run = Run(context + QStringList{option, value});
            QVERIFY2(run.status == 2, qPrintable(option + ' ' + value + " taken"));
            QVERIFY2(run.err.startsWith("blacksquares: ") && run.err.count('\n') == 1 && run.err.contains(option) &&
                         run.err.contains(value) && run.err.contains(taken.back()),
                     qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
        if (!helpSays.isEmpty()) {
            // The option's own entry: from its name to the next option's.
            const QString help = Run({"--help"}).out;
            const qsizetype start = help.indexOf("  " + option + " <");
            QVERIFY2(start >= 0, qPrintable(help));
            const QString entry = help.mid(start, help.indexOf("\n  -", start + 1) - start).simplified();
            QVERIFY2(entry.contains(helpSays), qPrintable(entry));
        }
    }

    // A picture its owner made read-only is not saved over: one line names
    // it and says why, and it keeps its bytes. Root may write to any file,
    // so a test run as root runs the program as another user ("nobody"),
    // whose folder the picture is in: only the program's own check stops it.
    void savingOverAReadOnlyPictureIsRefused() {
        constexpr uid_t kNobody = 65534;
        constexpr gid_t kNogroup = 65534;
        QTemporaryDir folder;
        const QString picture = folder.filePath("read-only.png");
        QCOMPARE(Run({"--save", picture}).status, 0);
        QFile file(picture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const QByteArray name = QFile::encodeName(picture);
        QCOMPARE(chmod(name.constData(), 0444), 0);
        const bool root = geteuid() == 0;
        if (root) {
            QCOMPARE(chown(QFile::encodeName(folder.path()).constData(), kNobody, kNogroup), 0);
            QCOMPARE(chown(name.constData(), kNobody, kNogroup), 0);
        }
        const TRun run = Run({"--save", picture, "--place", "3"}, [root] {
            if (root && (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0)) _exit(99);
        });
        if (run.status == 99) QSKIP("root here cannot become another user");
        // A checkout inside a folder that only root may enter (mktemp -d's):
        // the program is out of the other user's reach.
        if (root && !run.started) QSKIP("the program cannot be started as another user from this folder");
        QVERIFY2(run.status == 1, qPrintable(QString("status %1: %2").arg(run.status).arg(run.err)));
        QCOMPARE(run.err, "blacksquares: " + QDir::toNativeSeparators(picture) + ": " + QString::fromLocal8Bit(std::strerror(EACCES)) + '\n');
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"read-only.png"});
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
