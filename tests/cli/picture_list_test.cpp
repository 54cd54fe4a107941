/*
 * Runs the blacksquares program as a child process and compares its output, standard error and
 * exit status with what is expected when pictures come from a list, from a folder searched
 * recursively or from the command line. Two tests skip the child and call NamesInList directly.
 * One temporary folder, filled once before the first test, serves the tests as the program's
 * working folder; the test of folders that cannot be listed builds its own, because it changes
 * permissions. Most tests are tables: a function ending in _data adds rows, and its namesake runs
 * once for each row.
 */
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "cli/picture_list.h"
#include "core/picture/user_error.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitized.h"
#include "tests/support/saved_picture.h"

namespace {

using TRun = TProgramRun;

// Runs the program with no display in dir, feeding it input; a run that
// does not end (one waiting on a FIFO) gives status -1. setUp runs in the
// child just before the program starts (to limit its memory, or to run it
// as another user).
TRun Run(const QString& dir, const QStringList& arguments, const QByteArray& input = {}, const std::function<void()>& setUp = {}) {
    // The tests pass names relative to dir, so the expected output can be written out in full
    // without the path of the temporary folder.
    const TRun run = RunProgram(BLACKSQUARES_PROGRAM, arguments, {.folder = dir, .input = input, .setUp = setUp, .display = false, .started = {}});
    TellIfAbnormal(arguments, run);
    return run;
}

// QVERIFY and QCOMPARE return from the function they stand in. A failure here marks the running
// test as failed but ends just this helper, and the caller goes on to its next line.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The program's address space held to 400 MiB: room for a list at the
// limit a few times over, not for a piece of bookkeeping for each of its
// bytes.
void LimitMemory() {
    // Both the soft and the hard limit are set, in bytes: 400 << 20 is 419430400, which still fits
    // an int. This runs in the child, so the test process keeps its own limits.
    const rlimit limit{400 << 20, 400 << 20};
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace

// Qt Test finds the private slots by name: initTestCase runs once before the others, and foo_data
// runs before foo to fill its table. QFETCH looks a column up by the variable's name and type, so
// a column renamed in addColumn must be renamed in the test function as well.
class PictureListTest : public QObject {
    Q_OBJECT

private slots:
    // tree/ holds pictures, links, a FIFO and a file that is no picture.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const QDir dir(dir_.path());
        QVERIFY(dir.mkpath("tree/b sub") && dir.mkpath("elsewhere"));
        // Each picture made here for a search has its one square at a place that tells it from its
        // neighbours, so a line such as "two words.png:1,2" shows that this very picture was read
        // and that its result stands beside the right name.
        SavePicture(dir_.filePath("two words.png"), {40, 30}, {{1, 2}});
        SavePicture(dir_.filePath("line\nbreak.png"), {40, 30}, {{3, 4}});
        SavePicture(dir_.filePath("tree/a.png"), {40, 30}, {{5, 6}});
        SavePicture(dir_.filePath("tree/b sub/c.bmp"), {40, 30}, {{7, 8}});
        SavePicture(dir_.filePath("elsewhere/far.png"), {40, 30}, {{9, 10}});
        // The content is no picture but the name ends in .png, so a recursive search counts it as
        // a failure and does not pass it over, unlike scan/notes.txt below.
        WriteFile(dir_.filePath("tree/notes.png"), "hello");
        // A relative link target is resolved from the folder that holds the link, here tree/,
        // hence the "../". The picture lies outside tree/, so it can turn up in a search of tree/
        // just through this link.
        QVERIFY(QFile::link("../elsewhere/far.png", dir_.filePath("tree/d link.png")));
        // Leads to the same folder as the picture above. Were folder links followed, far.png would
        // be reported a second time and the counts in recursiveSearchesEveryFileBeneath would be
        // off.
        QVERIFY(QFile::link("../elsewhere", dir_.filePath("tree/e folder link")));
        QVERIFY(QFile::link("nowhere.png", dir_.filePath("tree/f broken.png")));
        QVERIFY(mkfifo(QFile::encodeName(dir_.filePath("tree/g fifo.png")).constData(), 0644) == 0);
        // scan/ is a scanner's folder: a page, and what other programs leave
        // beside pages. damaged/ holds pictures of known formats that are
        // damaged: by their bytes (a PNG cut short) or by their name.
        QVERIFY(dir.mkpath("scan") && dir.mkpath("damaged"));
        SavePicture(dir_.filePath("scan/p1.png"), {40, 30}, {{5, 6}});
        WriteFile(dir_.filePath("scan/notes.txt"), "Batch 7, scanned at 300 dpi\n");
        QByteArray thumbs(4096, '\0');
        // Eight bytes take the place of eight, so the file stays 4096 bytes long and the rest of
        // it stays NUL.
        thumbs.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));  // what a Thumbs.db starts with
        WriteFile(dir_.filePath("scan/Thumbs.db"), thumbs);
        WriteFile(dir_.filePath("scan/empty"), {});
        SavePicture(dir_.filePath("damaged/cut.png"), {40, 30}, {{5, 6}});
        QFile cut(dir_.filePath("damaged/cut.png"));
        // Half the file keeps the start by which the format is known but loses the end, so it
        // counts as a damaged picture and not as a file of another kind.
        QVERIFY(cut.resize(cut.size() / 2));
        WriteFile(dir_.filePath("damaged/hello.png"), "hello");
        WriteFile(dir_.filePath("damaged/empty.jpg"), {});
    }

    void namesInAList_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("nul");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("lines") << QByteArray("a b.png\nc.png\n") << false << QStringList{"a b.png", "c.png"};
        QTest::newRow("no end after the last") << QByteArray("a.png\nb.png") << false << QStringList{"a.png", "b.png"};
        QTest::newRow("blank lines skipped") << QByteArray("\na.png\n\n") << false << QStringList{"a.png"};
        // The length is given because a QByteArray made from a bare literal ends at the first NUL.
        // Here it is 7 bytes of "a\nb.png", a NUL, 5 of "c.png" and a NUL, 14 in all; the
        // literal's own closing NUL is not counted. A row whose text changes needs its length
        // counted again.
        QTest::newRow("NUL-ended") << QByteArray("a\nb.png\0c.png\0", 14) << true << QStringList{"a\nb.png", "c.png"};
        QTest::newRow("spaces kept") << QByteArray(" a.png \n") << false << QStringList{" a.png "};
        // A bare "-" among the arguments means standard input, so a listed file of that name comes
        // back as "./-", which names the same file and cannot be mistaken for it.
        QTest::newRow("a file named -") << QByteArray("-\n") << false << QStringList{"./-"};
        QTest::newRow("empty") << QByteArray() << false << QStringList{};
        QTest::newRow("CR LF line ends") << QByteArray("a.png\r\nb.png\r\n") << false << QStringList{"a.png", "b.png"};
        // The last name has no line end at all, and that does not count against CR LF: the one
        // line end present is CR LF, so the CR before it is dropped.
        QTest::newRow("CR LF, none after the last") << QByteArray("a.png\r\nb.png") << false << QStringList{"a.png", "b.png"};
        // In a list of LF lines a CR is the name's own.
        QTest::newRow("a name ending in CR among LF lines") << QByteArray("a.png\r\nb.png\n") << false << QStringList{"a.png\r", "b.png"};
        QTest::newRow("a CR in a NUL-ended name") << QByteArray("a.png\r\n\0", 8) << true << QStringList{"a.png\r\n"};
    }
    void namesInAList() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, nul);
        QFETCH(QStringList, names);
        QCOMPARE(NamesInList(bytes, nul), names);
    }

    void aLineListHoldingNulIsRefused() {
        // Twelve bytes: "a.png", a NUL, "b.png" and a line feed. With nul false a NUL byte is an
        // error for the whole list, so no names are returned, not even the ones that could be
        // read.
        QVERIFY_THROWS_EXCEPTION(TUserError, NamesInList(QByteArray("a.png\0b.png\n", 12), false));
    }

    // Names with spaces and line breaks arrive whole; a missing one is named
    // as a failure and the others are searched.
    void filesFrom_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");  // how standard error starts
        // A failed picture is still counted: three names give "3 pictures", of which two have a
        // square and one failed. The pattern stops after "failed, " because a time that differs
        // from run to run follows.
        QTest::newRow("lines on standard input")
            << QStringList{"--files-from", "-"} << QByteArray("two words.png\nmissing.png\ntree/a.png\n")
            << QByteArray("two words.png:1,2\ntree/a.png:5,6\n")
            << QByteArray("blacksquares: missing.png: no such file\nblacksquares: 3 pictures, 2 squares, 1 failed, ");
        // The length is 14 for the first name, 1 for its NUL, 13 for the second name and 1 for its
        // NUL, 29 together.
        QTest::newRow("NUL-ended, a line break in a name")
            << QStringList{"--files-from", "-", "--null"} << QByteArray("line\nbreak.png\0two words.png\0", 29)
            << QByteArray("line\nbreak.png:3,4\ntwo words.png:1,2\n") << QByteArray("blacksquares: 2 pictures, 2 squares, 0 failed, ");
        QTest::newRow("after the pictures named")
            << QStringList{"tree/a.png", "--files-from", "-"} << QByteArray("two words.png")
            << QByteArray("tree/a.png:5,6\ntwo words.png:1,2\n") << QByteArray("blacksquares: 2 pictures, 2 squares, 0 failed, ");
        // A single picture named as an argument is reported without its name, as "5,6". One that
        // comes from a list keeps its name and the summary, however short the list is.
        QTest::newRow("one picture listed is named")
            << QStringList{"--files-from", "-"} << QByteArray("tree/a.png\n") << QByteArray("tree/a.png:5,6\n")
            << QByteArray("blacksquares: 1 pictures, 1 squares, 0 failed, ");
        QTest::newRow("a list from a file") << QStringList{"--files-from", "list.txt", "--format", "csv"} << QByteArray()
                                            << QByteArray("picture,x,y\r\ntwo words.png,1,2\r\n")
                                            << QByteArray("blacksquares: 1 pictures, 1 squares, 0 failed, ");
        QTest::newRow("a missing list") << QStringList{"--files-from", "nolist.txt"} << QByteArray() << QByteArray()
                                        << QByteArray("blacksquares: nolist.txt: no such file\n");
        QTest::newRow("a folder for a list") << QStringList{"--files-from", "tree"} << QByteArray() << QByteArray()
                                             << QByteArray("blacksquares: tree: it is a folder, not a list of names\n");
        QTest::newRow("a device for a list") << QStringList{"--files-from", "/dev/null"} << QByteArray() << QByteArray()
                                             << QByteArray("blacksquares: /dev/null: it is a character device: a list of names is read from a "
                                                           "regular file, a pipe or a FIFO\n");
        QTest::newRow("NULs without --null") << QStringList{"--files-from", "-"} << QByteArray("a\0b", 3) << QByteArray()
                                             << QByteArray("blacksquares: standard input: it holds a NUL byte");
        // A FIFO in the list is refused at once, and a list that is a FIFO
        // with nobody writing is empty: neither waits.
        QTest::newRow("a FIFO listed") << QStringList{"--files-from", "-"} << QByteArray("tree/g fifo.png\n") << QByteArray()
                                       << QByteArray("blacksquares: tree/g fifo.png: not a regular file");
        QTest::newRow("a FIFO for a list") << QStringList{"--files-from", "tree/g fifo.png"} << QByteArray() << QByteArray()
                                           << QByteArray("blacksquares: 0 pictures, 0 squares, 0 failed, ");
    }
    void filesFrom() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // Written anew for every row, though just "a list from a file" reads it. Opening for
        // writing alone empties the file first, so the rows do not add to each other.
        WriteFile(dir_.filePath("list.txt"), "two words.png\n");
        const TRun run = Run(dir_.path(), QStringList{"--find"} + arguments, input);
        QVERIFY2(run.status >= 0, "the run did not end");
        QCOMPARE(run.out, out);
        QVERIFY2(run.err.startsWith(err), run.err);
        // The status is worked out from the expected text: a row whose summary says " 0 failed"
        // must end with 0, and the others, among them those refused before any summary, with 1.
        // The leading space keeps a count such as "10 failed" from matching. A new row that ends
        // with 0 must therefore include that part of the summary.
        QCOMPARE(run.status, err.contains(" 0 failed") ? 0 : 1);
    }

    // A list of exactly the largest size is read, from a file or from
    // standard input; one byte more is refused. The list is one name and
    // then NULs, empty names that name no file: the file is sparse.
    void aListUpToTheLimitIsTaken_data() {
        QTest::addColumn<bool>("fromInput");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("a file at the limit") << false << qint64(kMaxListBytes);
        // The limit is 67108864 bytes, or 64 MiB, as the refusal message in the test spells out,
        // so this row is 67108865 bytes long. The pair of rows on each side fixes the exact byte
        // at which lists are refused.
        QTest::newRow("a file one byte over") << false << qint64(kMaxListBytes + 1);
        QTest::newRow("standard input at the limit") << true << qint64(kMaxListBytes);
        QTest::newRow("standard input one byte over") << true << qint64(kMaxListBytes + 1);
    }
    void aListUpToTheLimitIsTaken() {
        QFETCH(bool, fromInput);
        QFETCH(qint64, bytes);
        // A sanitizer can reserve far more address space than 400 MiB for its own bookkeeping, so
        // a sanitized build gets an empty function and runs without the limit.
        const std::function<void()> limit = kSanitized ? std::function<void()>() : LimitMemory;
        // A trial run on one named picture under the same limit. If that already fails, the limit
        // is too tight for the program itself and a failure below would say nothing about lists,
        // so the row is skipped. A sanitized build does not make the trial run.
        if (!kSanitized && Run(dir_.path(), {"--find", "--jobs", "1", "two words.png"}, {}, limit).status != 0)
            QSKIP("the program needs more than 400 MiB of address space to start here");
        const QByteArray name("two words.png\0", 14);
        QByteArray input;
        if (fromInput) {
            input = name;
            // The fill byte matters: a plain resize would leave the added bytes uninitialised, and
            // the list could then hold stray names.
            input.resize(bytes, '\0');
        } else {
            // The file is closed when this block ends, before the program opens it. Growing it
            // with resize makes the added part read as NULs without 64 MiB being written.
            QFile list(dir_.filePath("long list"));
            QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(list.write(name), name.size());
            QVERIFY(list.resize(bytes));
        }
        const TRun run = Run(dir_.path(), {"--find", "--jobs", "1", "--null", "--files-from", fromInput ? "-" : "long list"}, input, limit);
        // Removed before the checks, because a failing check returns from the function at once and
        // would leave the file behind. When the list came through standard input there is nothing
        // to remove and the call does nothing.
        QFile::remove(dir_.filePath("long list"));
        if (bytes <= kMaxListBytes) {
            QVERIFY2(run.err.startsWith("blacksquares: 1 pictures, 1 squares, 0 failed, "), run.err);
            QCOMPARE(run.out, QByteArray("two words.png:1,2\n"));
            QCOMPARE(run.status, 0);
        } else {
            // The whole of standard error is compared, so a refused list must give this one line
            // with no summary after it. The number is written out, so changing kMaxListBytes means
            // changing this text too.
            QCOMPARE(run.err, QByteArray("blacksquares: ") + (fromInput ? "standard input" : "long list") +
                                  ": more than 67108864 bytes, too long for a list of names\n");
            QCOMPARE(run.out, QByteArray());
            QCOMPARE(run.status, 1);
        }
    }

    // Every file beneath the folder in name order, links to files followed
    // and links to folders not; what is no picture is named as a failure.
    void recursiveSearchesEveryFileBeneath() {
        const TRun run = Run(dir_.path(), {"--find", "--recursive", "--jobs", "3", "tree", "two words.png"});
        // The order is that of the names, not that in which three jobs may finish, and "two
        // words.png" comes last because it was named after the folder.
        QCOMPARE(run.out, QByteArray("tree/a.png:5,6\ntree/b sub/c.bmp:7,8\ntree/d link.png:9,10\ntwo words.png:1,2\n"));
        const QList<QByteArray> err = run.err.split('\n');
        // Four lines, each ended by a line feed, split into five parts, the last of them empty.
        QCOMPARE(err.size(), 5);
        QVERIFY2(err[0].startsWith("blacksquares: tree/f broken.png: "), run.err);
        QVERIFY2(err[1].startsWith("blacksquares: tree/g fifo.png: not a regular file"), run.err);
        QVERIFY2(err[2].startsWith("blacksquares: tree/notes.png: "), run.err);
        // Seven is a.png, c.bmp, the link to far.png, the broken link, the FIFO, notes.png and
        // "two words.png". The link to a folder is neither searched nor counted as a failure.
        QVERIFY2(err[3].startsWith("blacksquares: 7 pictures, 4 squares, 3 failed, "), run.err);
        QCOMPARE(run.status, 1);
    }

    // A folder that cannot be listed, met beneath another or named, is a
    // failure that names it and says why; the files beside it are searched.
    // Root lists any folder, so a test run as root runs the program as
    // another user ("nobody").
    void aFolderThatCannotBeListedIsAFailure_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("no permission at all") << 0;
        // Write and search for the owner but no read: an ordinary user, who owns the folder, could
        // still open a file in it by name but cannot list it.
        QTest::newRow("search but no read") << 0300;
    }
    void aFolderThatCannotBeListedIsAFailure() {
        QFETCH(int, mode);
        constexpr uid_t kNobody = 65534;
        constexpr gid_t kNogroup = 65534;
        QTemporaryDir dir;
        const QDir root(dir.path());
        QVERIFY(root.mkpath("open/b shut") && root.mkpath("shut"));
        SavePicture(dir.filePath("open/a.png"), {40, 30}, {{5, 6}});
        SavePicture(dir.filePath("open/b shut/c.png"), {40, 30}, {{7, 8}});
        SavePicture(dir.filePath("shut/d.png"), {40, 30}, {{9, 10}});
        // QTemporaryDir makes its folder for the owner alone. Another user has to be able to pass
        // through it to reach the pictures, or a run as "nobody" would fail for the wrong reason.
        QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const bool asRoot = geteuid() == 0;
        const auto asNobody = [asRoot] {
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups, so those go first. _exit leaves the child without running exit handlers
            // or flushing buffers copied from the test process, and 99 tells the test that the
            // change of user failed.
            if (asRoot && (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0)) _exit(99);
        };
        // A trial run while the folders are still open. It separates the two reasons to skip, a
        // change of user that failed and a temporary folder out of reach, from a real failure in
        // the run below.
        const TRun open = Run(dir.path(), {"--find", "open/a.png"}, {}, asNobody);
        if (open.status == 99) QSKIP("root here cannot become another user");
        if (open.status != 0) QSKIP("the temporary folder is out of another user's reach");
        // The permissions are taken away this late because the pictures had to be saved in the
        // folders first.
        for (const char* folder : {"open/b shut", "shut"}) QCOMPARE(chmod(QFile::encodeName(dir.filePath(folder)).constData(), mode), 0);
        const TRun run = Run(dir.path(), {"--find", "--recursive", "open", "shut"}, {}, asNobody);
        // Given back before the checks, which may return early: QTemporaryDir has to list these
        // folders to delete what is in them.
        for (const char* folder : {"open/b shut", "shut"}) chmod(QFile::encodeName(dir.filePath(folder)).constData(), 0755);
        QCOMPARE(run.out, QByteArray("open/a.png:5,6\n"));
        const QByteArray denied = QByteArray(std::strerror(EACCES));
        const QList<QByteArray> err = run.err.split('\n');
        QCOMPARE(err.size(), 4);
        QCOMPARE(err[0], "blacksquares: open/b shut: it is a folder that cannot be listed (" + denied + ")");
        QCOMPARE(err[1], "blacksquares: shut: it is a folder that cannot be listed (" + denied + ")");
        // A folder that cannot be listed counts as one failed picture, so a.png and the two
        // folders make three. The pictures shut inside, c.png and d.png, appear nowhere.
        QVERIFY2(err[2].startsWith("blacksquares: 3 pictures, 1 squares, 2 failed, "), run.err);
        QCOMPARE(run.status, 1);
    }

    // A file that is no picture at all is passed over beneath a folder and
    // fails when named, unless --not-pictures says otherwise; it is named on
    // standard error, never in the output, and never sets the exit status.
    // A damaged picture of a known format always fails.
    void filesThatAreNoPicturesArePassedOver_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");  // --files-from's list
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");  // the summary's time left out
        QTest::addColumn<int>("status");
        // Thumbs.db comes before empty because names are ordered by character code, in which
        // capitals precede small letters.
        const QByteArray passed = "blacksquares: scan/Thumbs.db: passed over: not a picture it reads (BMP, PNG, JPEG, TIFF, \xE2\x80\xA6)\n"
                                  "blacksquares: scan/empty: passed over: the file is empty\n"
                                  "blacksquares: scan/notes.txt: passed over: not a picture it reads (BMP, PNG, JPEG, TIFF, \xE2\x80\xA6)\n";
        // Files passed over are left out of the picture count and get a count of their own: one
        // picture and three passed over. In the row with "fail" the same folder gives four
        // pictures, three of them failed.
        QTest::newRow("a folder, by default") << QStringList{"--recursive", "scan"} << QByteArray() << QByteArray("scan/p1.png:5,6\n")
                                              << passed + "blacksquares: 1 pictures, 1 squares, 0 failed, 3 passed over" << 0;
        QTest::newRow("a folder, in JSON") << QStringList{"--recursive", "--format", "json", "scan"} << QByteArray()
                                           << QByteArray("{\"picture\":\"scan/p1.png\",\"width\":40,\"height\":30,\"squares\":[[5,6]]}\n")
                                           << passed + "blacksquares: 1 pictures, 1 squares, 0 failed, 3 passed over" << 0;
        // With --quiet the lines on files passed over go as well as the summary, so standard error
        // is empty.
        QTest::newRow("a folder, --quiet") << QStringList{"--recursive", "--quiet", "scan"} << QByteArray()
                                           << QByteArray("scan/p1.png:5,6\n") << QByteArray() << 0;
        QTest::newRow("a folder, fail") << QStringList{"--recursive", "--not-pictures", "fail", "scan"} << QByteArray()
                                        << QByteArray("scan/p1.png:5,6\n")
                                        << QByteArray("blacksquares: scan/Thumbs.db: not a picture it reads (BMP, PNG, JPEG, TIFF, \xE2\x80\xA6)\n"
                                                      "blacksquares: scan/empty: the file is empty\n"
                                                      "blacksquares: scan/notes.txt: not a picture it reads (BMP, PNG, JPEG, TIFF, \xE2\x80\xA6)\n"
                                                      "blacksquares: 4 pictures, 1 squares, 3 failed")
                                        << 1;
        QTest::newRow("named, by default") << QStringList{"scan/notes.txt", "scan/p1.png"} << QByteArray()
                                           << QByteArray("scan/p1.png:5,6\n")
                                           << QByteArray("blacksquares: scan/notes.txt: not a picture it reads (BMP, PNG, JPEG, TIFF, \xE2\x80\xA6)\n"
                                                         "blacksquares: 2 pictures, 1 squares, 1 failed")
                                           << 1;
        QTest::newRow("named, pass-over") << QStringList{"--not-pictures", "pass-over", "scan/notes.txt", "scan/p1.png"} << QByteArray()
                                          << QByteArray("scan/p1.png:5,6\n")
                                          << QByteArray("blacksquares: scan/notes.txt: passed over: not a picture it reads (BMP, PNG, JPEG, TIFF, \xE2\x80\xA6)\n"
                                                        "blacksquares: 1 pictures, 1 squares, 0 failed, 1 passed over")
                                          << 0;
        // A name from a list is treated like one given as an argument: by default a file that is
        // no picture fails, though the same file beneath a folder would be passed over.
        QTest::newRow("listed, by default") << QStringList{"--files-from", "-"} << QByteArray("scan/empty\nscan/p1.png\n")
                                            << QByteArray("scan/p1.png:5,6\n")
                                            << QByteArray("blacksquares: scan/empty: the file is empty\n"
                                                          "blacksquares: 2 pictures, 1 squares, 1 failed")
                                            << 1;
        QTest::newRow("listed, pass-over") << QStringList{"--not-pictures", "pass-over", "--files-from", "-"}
                                           << QByteArray("scan/empty\nscan/p1.png\n") << QByteArray("scan/p1.png:5,6\n")
                                           << QByteArray("blacksquares: scan/empty: passed over: the file is empty\n"
                                                         "blacksquares: 1 pictures, 1 squares, 0 failed, 1 passed over")
                                           << 0;
        // With one file named there is no summary, and as no picture was searched there is no time
        // either: the reason is the whole of standard error.
        QTest::newRow("one file, pass-over") << QStringList{"--not-pictures", "pass-over", "scan/Thumbs.db"} << QByteArray() << QByteArray()
                                             << QByteArray("blacksquares: scan/Thumbs.db: passed over: not a picture it reads (BMP, PNG, JPEG, TIFF, \xE2\x80\xA6)\n")
                                             << 0;
        QTest::newRow("one file, by default") << QStringList{"scan/Thumbs.db"} << QByteArray() << QByteArray()
                                              << QByteArray("blacksquares: scan/Thumbs.db: not a picture it reads (BMP, PNG, JPEG, TIFF, \xE2\x80\xA6)\n")
                                              << 1;
        // pass-over is asked for, and still each of the three fails: what counts is that the name
        // or the bytes belong to a known format.
        QTest::newRow("damaged pictures in a folder") << QStringList{"--recursive", "--not-pictures", "pass-over", "damaged"} << QByteArray()
                                                      << QByteArray() << QByteArray() << 1;  // err: see below
    }
    void filesThatAreNoPicturesArePassedOver() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, status);
        const TProgramRun run = RunProgram(BLACKSQUARES_PROGRAM, QStringList{"--find"} + arguments, {.folder = dir_.path(), .input = input, .setUp = {}, .display = false, .started = {}});
        QVERIFY2(run.ended, qPrintable(run.Story()));
        QCOMPARE(run.out, out);
        QString shown = QString::fromUtf8(run.err);
        // Takes off the part that varies together with the final line feed, so "0 failed, 3 passed
        // over, 0.012 s, 250 pictures a minute\n" becomes "0 failed, 3 passed over". That is why
        // the summaries in the table end without a line feed. Output with no summary is left as it
        // is.
        shown.remove(QRegularExpression(", [0-9.]+ s, [0-9]+ pictures a minute\n\\z"));
        // currentDataTag returns a plain C string; comparing it with a QByteArray compares the
        // text and not the addresses. The row's name is repeated here, so the two must be changed
        // together.
        if (QTest::currentDataTag() == QByteArray("damaged pictures in a folder")) {
            // Each fails with its reason, none is passed over.
            const QStringList lines = shown.split('\n');
            // Three failures and the summary. No empty part follows, since the final line feed was
            // removed with the time.
            QCOMPARE(lines.size(), 4);
            QVERIFY2(lines[0].startsWith("blacksquares: damaged/cut.png: ") && lines[1] == "blacksquares: damaged/empty.jpg: the file is empty" &&
                         lines[2].startsWith("blacksquares: damaged/hello.png: ") && lines[3] == "blacksquares: 3 pictures, 0 squares, 3 failed",
                     qPrintable(shown));
            QVERIFY2(!shown.contains("passed over"), qPrintable(shown));
        } else {
            QCOMPARE(shown, QString::fromUtf8(err));
        }
        QCOMPARE(run.status, status);
    }

    // Standard error has one form for one picture and many: failures, each
    // "blacksquares: NAME: REASON", then one closing line (the time, or the
    // summary). --quiet leaves out the closing line and nothing else.
    void quietLeavesOnlyTheFailures_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QString>("err");  // a pattern for all of standard error
        QTest::addColumn<int>("status");
        // The err column is a regular expression, so the dot in the name is escaped.
        const QString missing = "blacksquares: missing\\.png: no such file\n";
        // One picture named alone gives its squares without a name and, as the closing line, just
        // a time with three decimals. When that one picture fails, the closing line is missing, as
        // the next rows show.
        QTest::newRow("one picture") << QStringList{"tree/a.png"} << QByteArray("5,6\n") << "[0-9]+\\.[0-9]{3}\n" << 0;
        QTest::newRow("one picture, quiet") << QStringList{"--quiet", "tree/a.png"} << QByteArray("5,6\n") << QString() << 0;
        QTest::newRow("one picture, failing") << QStringList{"missing.png"} << QByteArray() << missing << 1;
        QTest::newRow("one picture, failing, quiet") << QStringList{"--quiet", "missing.png"} << QByteArray() << missing << 1;
        QTest::newRow("one picture in JSON, quiet")
            << QStringList{"--quiet", "--format", "json", "tree/a.png"}
            << QByteArray("{\"picture\":\"tree/a.png\",\"width\":40,\"height\":30,\"squares\":[[5,6]]}\n") << QString() << 0;
        QTest::newRow("several") << QStringList{"missing.png", "tree/a.png"} << QByteArray("tree/a.png:5,6\n")
                                 << missing + "blacksquares: 2 pictures, 1 squares, 1 failed, [0-9.]+ s, [0-9]+ pictures a minute\n" << 1;
        QTest::newRow("several, quiet") << QStringList{"--quiet", "missing.png", "tree/a.png"} << QByteArray("tree/a.png:5,6\n")
                                        << missing << 1;
    }
    void quietLeavesOnlyTheFailures() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);
        QFETCH(QString, err);
        QFETCH(int, status);
        const TProgramRun run =
            RunProgram(BLACKSQUARES_PROGRAM, QStringList{"--find"} + arguments, {.folder = dir_.path(), .input = {}, .setUp = {}, .display = false, .started = {}});
        QVERIFY2(run.ended, qPrintable(run.Story()));
        QCOMPARE(run.out, out);
        // The pattern has to cover all of standard error. Without the anchoring, the empty pattern
        // of the quiet rows would match any text, and an extra line beside a failure would go
        // unseen.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(err)).match(QString::fromUtf8(run.err)).hasMatch(), run.err);
        QCOMPARE(run.status, status);
    }

    void aFolderWithoutRecursiveSaysHow_data() {
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("one") << QStringList{"tree"};
        QTest::newRow("several") << QStringList{"tree", "two words.png"};
    }
    void aFolderWithoutRecursiveSaysHow() {
        QFETCH(QStringList, pictures);
        const TRun run = Run(dir_.path(), QStringList{"--find"} + pictures);
        QCOMPARE(run.status, 1);
        // Just the start is compared, because with several pictures a summary follows the failure.
        QVERIFY2(run.err.startsWith("blacksquares: tree: it is a folder, not a file (--recursive searches the files beneath it)\n"),
                 run.err);
    }

    void refusesWhatDoesNotGoTogether_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("list without find") << QStringList{"--files-from", "-"} << QByteArray("--files-from and --recursive go with --find");
        QTest::newRow("recursive with save") << QStringList{"--find", "--recursive", "--save", "a.png", "tree"}
                                             << QByteArray("--files-from and --recursive go with --find");
        QTest::newRow("null without a list") << QStringList{"--find", "--null", "a.png"} << QByteArray("--null goes with --files-from");
        QTest::newRow("recursive, nothing named") << QStringList{"--find", "--recursive"} << QByteArray("--recursive needs a folder named");
        // The first "-" is the list and the second a picture, and standard input can be read just
        // once.
        QTest::newRow("standard input twice") << QStringList{"--find", "--files-from", "-", "-"} << QByteArray("only once");
        QTest::newRow("quiet without find") << QStringList{"--quiet", "a.png"} << QByteArray("--not-pictures and --quiet go with --find");
        QTest::newRow("not-pictures without find") << QStringList{"--not-pictures", "fail", "--save", "b.png", "a.png"}
                                                   << QByteArray("--not-pictures and --quiet go with --find");
        QTest::newRow("not-pictures, an unknown word") << QStringList{"--find", "--not-pictures", "skip", "a.png"}
                                                       << QByteArray("--not-pictures needs pass-over or fail, not \"skip\"");
    }
    void refusesWhatDoesNotGoTogether() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, error);
        const TRun run = Run(dir_.path(), arguments);
        // Arguments that do not fit together end with 2, which sets them apart from the 1 of a
        // picture or list that failed.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(error), run.err);
    }

private:
    // Shared by the tests and deleted with the object. Tests may add files at its top, such as
    // list.txt, because the recursive searches run on the folders beneath it. A file added to
    // tree/, scan/ or damaged/ would change the expected counts.
    QTemporaryDir dir_;
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc makes for it has to be
// included here, after the class, or the program would not link.
QTEST_MAIN(PictureListTest)
#include "picture_list_test.moc"
