#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "tests/files/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/saved_picture.h"

namespace {

using TRun = TProgramRun;

// Runs the program with no display in dir; started acts while it runs.
TRun Run(const QString& dir, const QStringList& arguments, const std::function<void(QProcess&)>& started = {}) {
    const TRun run = RunProgram(BLACKSQUARES_PROGRAM, arguments, {.folder = dir, .input = {}, .setUp = {}, .display = false, .started = started});
    TellIfAbnormal(arguments, run);
    return run;
}

// Whether a thread of the process waits in a read of its standard input
// (system call 0, file 0).
bool ReadsStandardInput(qint64 pid) {
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (FileBytes(tasks.filePath(task + "/syscall")).startsWith("0 0x0 ")) return true;
    return false;
}

// What is at path itself, a link not followed: "" for nothing, "->TARGET"
// for a link, "FIFO", or the bytes of a file.
QByteArray WhatIsAt(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (lstat(name.constData(), &info) != 0) return {};
    if (S_ISLNK(info.st_mode)) return "->" + QFile::encodeName(QFile::symLinkTarget(path));
    if (S_ISFIFO(info.st_mode)) return "FIFO";
    return FileBytes(path);
}

}  // namespace

class MarkedPagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkpath("marked") && QDir(dir_.path()).mkpath("sub"));
    }
    void cleanup() {
        QVERIFY(QDir(dir_.filePath("marked")).removeRecursively());
        QVERIFY(QDir(dir_.filePath("case")).removeRecursively());
    }

    // The outline is red and two pixels wide, all outside the square; the
    // square and what lies beyond the outline are as they were.
    void outlinesEachSquareOutsideIt_data() {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QColor>("colour");
        const QColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0);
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
        SavePicture(dir_.filePath("page.jpg.bmp"), {40, 30}, {{12, 8}});
        const TRun run = Run(dir_.path(), {"--find", "--marked", "marked", "page.jpg.bmp"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("12,8\n"));
        const QImage marked(dir_.filePath("marked/page.jpg.png"));
        QCOMPARE(marked.size(), QSize(40, 30));
        QCOMPARE(marked.pixelColor(pixel), colour);
    }

    // The page shows the scan as it was read, whatever --black-below made
    // of it for the search; from a longer side of 2000 pixels on, a ring
    // around each square keeps it in sight at fit (2000 pixels: 20 pixels
    // from the square's centre to the ring's outside, 4 wide).
    void showsTheScanAsReadWithARingOnLargePages_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("ink");  // the square's colour
        QTest::addColumn<int>("level");   // --black-below
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QColor>("colour");
        const QColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0), ink(25, 25, 25), grey(40, 40, 40);
        const QSize small(400, 60), large(2000, 60), justSmaller(1999, 60);
        QTest::newRow("near-black square, as read") << small << ink << 60 << QPoint(205, 30) << ink;
        QTest::newRow("a grey dot the level blackened, as read") << small << ink << 60 << QPoint(5, 5) << grey;
        QTest::newRow("the frame of a square the level made") << small << ink << 60 << QPoint(199, 30) << red;
        QTest::newRow("black square, no level") << small << black << 1 << QPoint(205, 30) << black;
        QTest::newRow("no ring on a small page") << small << black << 1 << QPoint(186, 30) << white;
        QTest::newRow("no ring at 1999 pixels") << justSmaller << black << 1 << QPoint(186, 30) << white;
        QTest::newRow("ring's left side") << large << black << 1 << QPoint(186, 30) << red;
        QTest::newRow("ring's outer edge") << large << black << 1 << QPoint(185, 30) << red;
        QTest::newRow("just outside the ring") << large << black << 1 << QPoint(184, 30) << white;
        QTest::newRow("inside the ring") << large << black << 1 << QPoint(190, 30) << white;
        QTest::newRow("ring's top side") << large << black << 1 << QPoint(205, 12) << red;
        QTest::newRow("ring's corner") << large << black << 1 << QPoint(224, 49) << red;
        QTest::newRow("frame inside the ring") << large << black << 1 << QPoint(198, 30) << red;
        QTest::newRow("square inside the ring") << large << black << 1 << QPoint(200, 25) << black;
        QTest::newRow("ring on the scan as read") << large << ink << 60 << QPoint(186, 30) << red;
        QTest::newRow("square in the ring, as read") << large << ink << 60 << QPoint(209, 34) << ink;
    }
    void showsTheScanAsReadWithARingOnLargePages() {
        QFETCH(QSize, size);
        QFETCH(QColor, ink);
        QFETCH(int, level);
        QFETCH(QPoint, pixel);
        QFETCH(QColor, colour);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int dy = 0; dy < 10; ++dy)
            for (int dx = 0; dx < 10; ++dx) image.setPixelColor(200 + dx, 25 + dy, ink);
        image.setPixelColor(5, 5, QColor(40, 40, 40));
        QVERIFY(image.save(dir_.filePath("scan.png")));
        const TProgramRun run = RunProgram(BLACKSQUARES_PROGRAM, {"--find", "--marked", "marked", "--black-below", QString::number(level), "scan.png"},
                                           {.folder = dir_.path(), .input = {}, .setUp = {}, .display = false, .started = {}});
        QVERIFY2(run.status == 0, qPrintable(run.Story()));
        QCOMPARE(run.out, QByteArray("200,25\n"));
        const QImage marked(dir_.filePath("marked/scan.png"));
        QCOMPARE(marked.size(), size);
        QCOMPARE(marked.pixelColor(pixel), colour);
    }

    // A file passed over as no picture takes no page's name: the picture
    // beside it of the same name gets NAME.png, as if the file were not there.
    void aFilePassedOverTakesNoPageName() {
        QVERIFY(QDir(dir_.path()).mkpath("case/scan"));
        QFile sidecar(dir_.filePath("case/scan/page01.json"));  // sorts before page01.png
        QVERIFY(sidecar.open(QIODevice::WriteOnly) && sidecar.write("{\"dpi\": 300}\n") > 0);
        sidecar.close();
        SavePicture(dir_.filePath("case/scan/page01.png"), {40, 30}, {{12, 8}});
        const TProgramRun run = RunProgram(BLACKSQUARES_PROGRAM, {"--find", "--recursive", "--marked", "marked", "case/scan"},
                                           {.folder = dir_.path(), .input = {}, .setUp = {}, .display = false, .started = {}});
        QVERIFY2(run.status == 0, qPrintable(run.Story()));
        QCOMPARE(run.out, QByteArray("case/scan/page01.png:12,8\n"));
        QVERIFY2(run.err.startsWith("blacksquares: case/scan/page01.json: passed over: ") && !run.err.contains("written as"), run.err);
        QCOMPARE(QDir(dir_.filePath("marked")).entryList(QDir::Files), QStringList{"page01.png"});
    }

    // Pictures of the same name each get a page of their own, and the
    // renaming is said; one that cannot be read gets none.
    void givesPicturesOfTheSameNameAPageEach() {
        SavePicture(dir_.filePath("a.png"), {40, 30}, {{0, 0}});
        SavePicture(dir_.filePath("sub/a.png"), {41, 30}, {{0, 0}});
        SavePicture(dir_.filePath("a.bmp"), {42, 30}, {{0, 0}});
        QFile broken(dir_.filePath("b.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("no picture") > 0);
        broken.close();
        const TRun run = Run(dir_.path(), {"--find", "--jobs", "3", "--marked", "marked", "a.png", "sub/a.png", "b.png", "a.bmp"});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray("a.png:0,0\nsub/a.png:0,0\na.bmp:0,0\n"));
        QCOMPARE(QDir(dir_.filePath("marked")).entryList(QDir::Files), (QStringList{"a-2.png", "a-3.png", "a.png"}));
        QCOMPARE(QImage(dir_.filePath("marked/a.png")).width(), 40);
        QCOMPARE(QImage(dir_.filePath("marked/a-2.png")).width(), 41);
        QCOMPARE(QImage(dir_.filePath("marked/a-3.png")).width(), 42);
        const QList<QByteArray> err = run.err.split('\n');
        QCOMPARE(err.size(), 5);
        QCOMPARE(err[0], QByteArray("blacksquares: sub/a.png: marked page written as marked/a-2.png, marked/a.png being another picture's"));
        QVERIFY2(err[1].startsWith("blacksquares: b.png: "), run.err);
        QCOMPARE(err[2], QByteArray("blacksquares: a.bmp: marked page written as marked/a-3.png, marked/a.png being another picture's"));
    }

    // A marked page never takes the place of anything: of a picture of the
    // run, read or yet to be read, of another file, of a link (nor of what
    // it leads to) or of a FIFO. It is written under the next free name, as
    // a page whose name another picture took, and that is said.
    void neverReplacesWhatIsThere_data() {
        // Picture k of pictures is 40 + k pixels wide, its square at (2 + 5k, 5).
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QStringList>("others");  // "name>target": a link; "name|": a FIFO
        QTest::addColumn<QString>("folder");  // where it runs
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QString>("marked");  // the folder of the pages
        QTest::addColumn<QStringList>("pages");  // "name=k": the page of picture k
        QTest::addColumn<QByteArray>("err");  // its first lines
        QTest::newRow("the picture itself") << QStringList{"sub/scan.png"} << QStringList{} << "sub"
            << QStringList{"--find", "--marked", ".", "scan.png"} << QByteArray("2,5\n") << "sub"
            << QStringList{"scan-2.png=0"}
            << QByteArray("blacksquares: scan.png: marked page written as ./scan-2.png, ./scan.png being there already\n");
        QTest::newRow("a picture not named") << QStringList{"sub/scan.bmp", "sub/scan.png"} << QStringList{} << "sub"
            << QStringList{"--find", "--marked", ".", "scan.bmp"} << QByteArray("2,5\n") << "sub"
            << QStringList{"scan-2.png=0"}
            << QByteArray("blacksquares: scan.bmp: marked page written as ./scan-2.png, ./scan.png being there already\n");
        QTest::newRow("a picture read after it") << QStringList{"sub/a.bmp", "sub/a.png"} << QStringList{} << ""
            << QStringList{"--find", "--jobs", "1", "--marked", "sub", "sub/a.bmp", "sub/a.png"}
            << QByteArray("sub/a.bmp:2,5\nsub/a.png:7,5\n") << "sub" << QStringList{"a-2.png=0", "a-3.png=1"}
            << QByteArray("blacksquares: sub/a.bmp: marked page written as sub/a-2.png, sub/a.png being there already\n"
                          "blacksquares: sub/a.png: marked page written as sub/a-3.png, sub/a.png being there already\n");
        QTest::newRow("a link to a file") << QStringList{"a.png", "kept.png"} << QStringList{"marked/a.png>../kept.png"} << ""
            << QStringList{"--find", "--marked", "marked", "a.png"} << QByteArray("2,5\n") << "marked"
            << QStringList{"a-2.png=0"}
            << QByteArray("blacksquares: a.png: marked page written as marked/a-2.png, marked/a.png being there already\n");
        QTest::newRow("a link to no file") << QStringList{"a.png"} << QStringList{"marked/a.png>../made.png"} << ""
            << QStringList{"--find", "--marked", "marked", "a.png"} << QByteArray("2,5\n") << "marked"
            << QStringList{"a-2.png=0"}
            << QByteArray("blacksquares: a.png: marked page written as marked/a-2.png, marked/a.png being there already\n");
        QTest::newRow("a FIFO, and a name taken both ways") << QStringList{"a.png", "sub/a.png"}
            << QStringList{"marked/a.png|", "marked/a-2.png|"} << ""
            << QStringList{"--find", "--jobs", "2", "--marked", "marked", "a.png", "sub/a.png"}
            << QByteArray("a.png:2,5\nsub/a.png:7,5\n") << "marked" << QStringList{"a-3.png=0", "a-4.png=1"}
            << QByteArray("blacksquares: a.png: marked page written as marked/a-3.png, marked/a.png being there already\n"
                          "blacksquares: sub/a.png: marked page written as marked/a-4.png, marked/a.png being there already\n");
    }
    void neverReplacesWhatIsThere() {
        QFETCH(QStringList, pictures);
        QFETCH(QStringList, others);
        QFETCH(QString, folder);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);
        QFETCH(QString, marked);
        QFETCH(QStringList, pages);
        QFETCH(QByteArray, err);
        const QDir dir(dir_.path());
        QVERIFY(dir.mkpath("case") && dir.mkpath("case/sub") && dir.mkpath("case/marked"));
        const QDir here(dir.filePath("case"));
        for (int k = 0; k < pictures.size(); ++k) SavePicture(here.filePath(pictures[k]), {40 + k, 30}, {{2 + 5 * k, 5}});
        for (const QString& other : others) {
            const QByteArray name = QFile::encodeName(here.filePath(other.section(QRegularExpression("[>|]"), 0, 0)));
            if (other.endsWith('|')) QCOMPARE(mkfifo(name.constData(), 0644), 0);
            else QCOMPARE(symlink(QFile::encodeName(other.section('>', 1)).constData(), name.constData()), 0);
        }
        // Everything there, as it is before the run.
        std::map<QString, QByteArray> before;
        for (QDirIterator it(here.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (!it.fileInfo().isDir() || it.fileInfo().isSymLink()) before[path] = WhatIsAt(path);
        }

        const TRun run = Run(here.filePath(folder), arguments);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, out);
        QVERIFY2(run.err.startsWith(err), run.err);
        for (const auto& [path, was] : before) QVERIFY2(WhatIsAt(path) == was, qPrintable(path + " was changed"));
        QVERIFY2(!QFile::exists(here.filePath("made.png")), "a link was followed");
        for (const QString& page : pages) {
            const QString path = here.filePath(marked + '/' + page.section('=', 0, 0));
            QVERIFY2(!before.contains(path), qPrintable(path));
            const int k = page.section('=', 1).toInt();
            const QImage image(path);
            QCOMPARE(image.width(), 40 + k);
            QCOMPARE(image.pixelColor(2 + 5 * k, 5), QColor(0, 0, 0));
            QCOMPARE(image.pixelColor(1 + 5 * k, 5), QColor(255, 0, 0));
        }
    }

    // A name that something takes once the pages' names are given moves
    // the page to the next free name, and that is said: here the picture
    // comes on standard input, and its page's name is taken while the
    // program waits for it.
    void aNameTakenMeanwhileMovesThePage() {
        SavePicture(dir_.filePath("p.bmp"), {40, 30}, {{2, 5}});
        bool waited = false;
        const TRun run = Run(dir_.path(), {"--find", "--marked", "marked", "-"}, [&](QProcess& program) {
            waited = QTest::qWaitFor([&] { return ReadsStandardInput(program.processId()); }, kProgramEndsWithinMs);
            WriteBytes(dir_.filePath("marked/stdin.png"), "taken meanwhile");
            program.write(FileBytes(dir_.filePath("p.bmp")));
        });
        QVERIFY2(waited, "the program never waited for its standard input");
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("2,5\n"));
        QVERIFY2(run.err.startsWith("blacksquares: -: marked page written as marked/stdin-2.png, marked/stdin.png being there already\n"),
                 run.err);
        QCOMPARE(FileBytes(dir_.filePath("marked/stdin.png")), QByteArray("taken meanwhile"));
        QCOMPARE(QImage(dir_.filePath("marked/stdin-2.png")).pixelColor(1, 5), QColor(255, 0, 0));
    }

    // A page that cannot be written is named as a failure; the squares
    // found are written all the same.
    void aPageNotWrittenIsAFailure() {
        // The page's name with -2 is one byte longer than a name may be.
        const QString base(251, 'x');
        SavePicture(dir_.filePath(base + ".bmp"), {40, 30}, {{5, 5}});
        WriteBytes(dir_.filePath("marked/" + base + ".png"), "taken");
        const TRun run = Run(dir_.path(), {"--find", "--marked", "marked", base + ".bmp"});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray("5,5\n"));
        QVERIFY2(run.err.startsWith("blacksquares: marked/" + QFile::encodeName(base) + "-2.png: "), run.err);
        QCOMPARE(FileBytes(dir_.filePath("marked/" + base + ".png")), QByteArray("taken"));
    }

    // DIR is made where it is not there, as `mkdir -p` makes it: each
    // folder on the way that is missing, with mode 0777 less the umask, a
    // link to a folder followed. A name on the way that is not a folder is
    // refused with its name and why, before any picture is read, and
    // nothing is made.
    void theFolderIsMadeAsMkdirMakesIt() {
        struct Case {
            const char* name;
            QString folder;      // --marked's DIR
            QStringList made;    // the folders the run makes
            QString page;        // where the marked page goes; empty: refused
            QByteArray refused;  // the name and the reason standard error gives
        };
        QTemporaryDir absolute;
        const QString refusal = "cannot make the folder for the marked pages: ";
        const Case cases[] = {
            {"one missing", "new", {"new"}, "new/p.png", {}},
            {"several missing", "a/b/c", {"a", "a/b", "a/b/c"}, "a/b/c/p.png", {}},
            {"dots and slashes", "x/./y//z/", {"x", "x/y", "x/y/z"}, "x/y/z/p.png", {}},
            {"there already", "real", {}, "real/p.png", {}},
            {"through a link to a folder", "link/new", {"real/new"}, "real/new/p.png", {}},
            {"an absolute name", absolute.filePath("abs/sub"), {}, absolute.filePath("abs/sub/p.png"), {}},
            {"a file at its end", "file", {}, {}, "file: " + refusal.toUtf8() + "it is a file, not a folder"},
            {"a file on the way", "file/sub/more", {}, {}, "file: " + refusal.toUtf8() + "it is a file, not a folder"},
            {"a FIFO on the way", "real/../fifo/sub", {}, {}, "real/../fifo: " + refusal.toUtf8() + "it is a FIFO, not a folder"},
            {"a link that leads nowhere", "dangling/sub", {}, {}, "dangling: " + refusal.toUtf8() + "it is a link that leads nowhere"},
        };
        for (const Case& c : cases) {
            QTemporaryDir work;
            const QDir here(work.path());
            SavePicture(work.filePath("p.png"), {40, 30}, {{5, 5}});
            WriteBytes(work.filePath("file"), "a file");
            QVERIFY(mkfifo(QFile::encodeName(work.filePath("fifo")).constData(), 0644) == 0);
            QVERIFY(here.mkdir("real") && QFile::link("real", work.filePath("link")) && QFile::link("nowhere", work.filePath("dangling")));
            const auto everything = [&] {
                QStringList names;
                for (QDirIterator it(work.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                     QDirIterator::Subdirectories);
                     it.hasNext();)
                    names << here.relativeFilePath(it.next());
                names.sort();
                return names;
            };
            const QStringList before = everything();
            const TProgramRun run = RunProgram(BLACKSQUARES_PROGRAM, {"--find", "--marked", c.folder, "p.png"},
                                               {.folder = work.path(), .input = {}, .setUp = [] { umask(027); }, .display = false, .started = {}});
            if (!c.refused.isEmpty()) {
                QVERIFY2(run.status == 1, qPrintable(QString(c.name) + ": " + run.Story()));
                QCOMPARE(run.err, "blacksquares: " + c.refused + '\n');
                QVERIFY2(run.out.isEmpty(), c.name);
                QCOMPARE(everything(), before);  // nothing made, nothing followed
                QCOMPARE(FileBytes(work.filePath("file")), QByteArray("a file"));
                continue;
            }
            QVERIFY2(run.status == 0, qPrintable(QString(c.name) + ": " + run.Story()));
            QCOMPARE(run.out, QByteArray("5,5\n"));
            QVERIFY2(QImage(here.filePath(c.page)).pixelColor(4, 5) == QColor(255, 0, 0), qPrintable(c.page));
            QStringList made = c.made;
            if (c.folder.startsWith('/')) made = QStringList{"abs", "abs/sub"};
            for (const QString& folder : made) {
                const QString path = c.folder.startsWith('/') ? absolute.filePath(folder) : work.filePath(folder);
                QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
                QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                                       QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup);
            }
            QVERIFY(QFileInfo(work.filePath("link")).isSymLink());
        }
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(MarkedPagesTest)
#include "marked_pages_test.moc"
#include "tests/files/file_bytes.h"
