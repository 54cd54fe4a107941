#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "cli/batch_run.h"
#include "cli/command_line.h"
#include "cli/output_formats.h"
#include "core/picture/user_error.h"
#include "files/picture_input.h"
#include "tests/support/program_run.h"
#include "tests/support/saved_picture.h"

namespace {

using TRun = TProgramRun;

// Which of the program's outputs go to a pseudo-terminal, read into err as
// the terminal would show it the bytes (line ends become CR LF).
enum class TTerminal { kNone, kStandardError, kBothOutputs };

// Runs the program with no display, in dir, feeding it input on standard
// input.
TRun Run(const QString& dir, const QStringList& arguments, const QByteArray& input = {}, TTerminal terminal = TTerminal::kNone) {
    TRunSettings settings{.folder = dir, .input = input, .setUp = {}, .display = false, .started = {}};
    int master = -1, slave = -1;
    QByteArray shown;
    if (terminal != TTerminal::kNone) {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
        settings.setUp = [slave, terminal] {
            dup2(slave, STDERR_FILENO);
            if (terminal == TTerminal::kBothOutputs) dup2(slave, STDOUT_FILENO);
        };
        settings.started = [&](QProcess& program) {
            close(slave);  // the child's copy is the only one left
            program.write(input);
            program.closeWriteChannel();
            // Read the terminal as it is written: its buffer is small. Once
            // the child is gone, reading the master fails (EIO).
            char buffer[4096];
            for (;;) {
                pollfd wait{master, POLLIN, 0};
                if (poll(&wait, 1, kProgramEndsWithinMs) <= 0) break;
                const ssize_t got = read(master, buffer, sizeof buffer);
                if (got <= 0) break;
                shown.append(buffer, got);
            }
        };
        settings.input = {};  // written before the terminal is read
    }
    TRun run = RunProgram(BLACKSQUARES_PROGRAM, arguments, settings);
    if (master >= 0) {
        close(master);
        run.err = shown;
    }
    TellIfAbnormal(arguments, run);
    return run;
}

// The lines a terminal shows for text written to it: a carriage return
// goes back to the line's start, ESC [ K erases from there to its end. The
// last item is the line the cursor is left on.
QList<QByteArray> Screen(const QByteArray& text) {
    QList<QByteArray> lines{QByteArray()};
    qsizetype column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QByteArray& line = lines.back();
        if (text[i] == '\r') {
            column = 0;
        } else if (text[i] == '\n') {
            lines.append(QByteArray());
            column = 0;
        } else if (text.mid(i, 3) == "\033[K") {
            line.truncate(column);
            i += 2;
        } else {
            if (column < line.size()) line[column] = text[i];
            else line.append(text[i]);
            ++column;
        }
    }
    return lines;
}

// Everything written to file, a temporary file, from its start.
QByteArray Written(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, static_cast<qsizetype>(n));
    return bytes;
}

const QString kSpace = "two words.png";
const QString kQuote = "comma, \"quote\".png";
const QString kBlank = "blank.png";
// A lone square, a pair touching at a corner, a 15 x 10 bar and a 20 x 20 block.
const QString kMixed = "mixed.png";

}  // namespace

namespace {

// The records of CSV text as RFC 4180 has them: fields between commas,
// every record ending in CR LF, a field quoted with its quotes doubled.
// Anything else (a line break or a quote in an unquoted field, text after a
// closing quote, a record without its CR LF) gives nothing back.
std::optional<QList<QByteArrayList>> CsvRecords(const QByteArray& text) {
    QList<QByteArrayList> records;
    QByteArrayList record;
    for (qsizetype i = 0; i < text.size();) {
        QByteArray field;
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i == text.size()) return std::nullopt;  // never closed
                if (text[i] != '"') field += text[i];
                else if (text.mid(i, 2) == "\"\"") field += text[i++];
                else break;
            }
            ++i;
        } else {
            for (; i < text.size() && text[i] != ',' && text[i] != '\r'; ++i) {
                if (text[i] == '"' || text[i] == '\n') return std::nullopt;
                field += text[i];
            }
        }
        record += field;
        if (text.mid(i, 1) == ",") {
            ++i;
            continue;
        }
        if (text.mid(i, 2) != "\r\n") return std::nullopt;
        i += 2;
        records += record;
        record.clear();
    }
    if (!record.isEmpty()) return std::nullopt;  // a comma last
    return records;
}

}  // namespace

class BatchFindTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        SavePicture(dir_.filePath(kSpace), {80, 50}, {{5, 6}, {40, 30}});
        SavePicture(dir_.filePath(kQuote), {80, 50}, {{60, 2}});
        SavePicture(dir_.filePath(kBlank), {80, 50}, {});
        SavePicture(dir_.filePath(kMixed), {80, 50}, {{5, 5}, {60, 20}, {70, 30}, {30, 5}, {35, 5}, {5, 30}, {15, 30}, {5, 40}, {15, 40}});
        // Slow enough to read that the small pictures after it finish first.
        SavePicture(dir_.filePath("large.png"), {2000, 1500}, {{1500, 1000}});
        QFile broken(dir_.filePath("broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no picture at all");
    }

    // Each format's bytes, with pictures named again and again so that
    // eight workers finish them out of order.
    void formats_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("summary");  // how standard error starts; empty: one picture's search time
        const QStringList three{kSpace, kBlank, kQuote};
        const QByteArray six = "blacksquares: 6 pictures, 6 squares, 0 failed, ";
        QTest::newRow("plain, one picture") << QStringList{kSpace} << QByteArray("5,6\n40,30\n") << QByteArray();
        QTest::newRow("plain") << three + three
                               << QByteArray("two words.png:5,6\ntwo words.png:40,30\ncomma, \"quote\".png:60,2\n").repeated(2)
                               << six;
        QTest::newRow("plain, a large picture first")
            << QStringList{"large.png", kSpace, kQuote, kSpace, kQuote, kSpace}
            << "large.png:1500,1000\n" +
                   QByteArray("two words.png:5,6\ntwo words.png:40,30\ncomma, \"quote\".png:60,2\n").repeated(2) +
                   "two words.png:5,6\ntwo words.png:40,30\n"
            << QByteArray("blacksquares: 6 pictures, 9 squares, 0 failed, ");
        QTest::newRow("csv") << QStringList{"--format", "csv"} + three + three
                             << "picture,x,y\r\n" +
                                    QByteArray("two words.png,5,6\r\ntwo words.png,40,30\r\n"
                                               "\"comma, \"\"quote\"\".png\",60,2\r\n")
                                        .repeated(2)
                             << six;
        QTest::newRow("csv, no square") << QStringList{"--format", "csv", kBlank} << QByteArray("picture,x,y\r\n")
                                        << QByteArray();
        // A row a picture, one with no squares too.
        QTest::newRow("summary") << QStringList{"--format", "summary"} + three + three
                                 << "picture,squares,error\r\n" +
                                        QByteArray("two words.png,2,\r\nblank.png,0,\r\n\"comma, \"\"quote\"\".png\",1,\r\n").repeated(2)
                                 << six;
        QTest::newRow("summary, no square") << QStringList{"--format", "summary", kBlank}
                                            << QByteArray("picture,squares,error\r\nblank.png,0,\r\n") << QByteArray();
        QTest::newRow("json") << QStringList{"--format", "json"} + three + three
                              << QByteArray("{\"picture\":\"two words.png\",\"width\":80,\"height\":50,\"squares\":[[5,6],[40,30]]}\n"
                                            "{\"picture\":\"blank.png\",\"width\":80,\"height\":50,\"squares\":[]}\n"
                                            "{\"picture\":\"comma, \\\"quote\\\".png\",\"width\":80,\"height\":50,\"squares\":[[60,2]]}\n")
                                     .repeated(2)
                              << six;
        QTest::newRow("json, one picture")
            << QStringList{"--format", "json", kQuote}
            << QByteArray("{\"picture\":\"comma, \\\"quote\\\".png\",\"width\":80,\"height\":50,\"squares\":[[60,2]]}\n")
            << QByteArray();
        // Only the squares of exactly 10 x 10, through both the single and the batch run.
        QTest::newRow("exact, one picture") << QStringList{"--exact", kMixed} << QByteArray("5,5\n60,20\n70,30\n") << QByteArray();
        QTest::newRow("exact, plain")
            << QStringList{"--exact", kMixed, kSpace}
            << QByteArray("mixed.png:5,5\nmixed.png:60,20\nmixed.png:70,30\ntwo words.png:5,6\ntwo words.png:40,30\n")
            << QByteArray("blacksquares: 2 pictures, 5 squares, 0 failed, ");
        QTest::newRow("exact, json")
            << QStringList{"--format", "json", "--exact", kMixed}
            << QByteArray("{\"picture\":\"mixed.png\",\"width\":80,\"height\":50,\"squares\":[[5,5],[60,20],[70,30]]}\n")
            << QByteArray();
    }
    void formats() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, summary);
        for (const char* jobs : {"1", "8"}) {
            const TRun run = Run(dir_.path(), QStringList{"--find", "--jobs", jobs} + arguments);
            QCOMPARE(run.status, 0);
            QCOMPARE(run.out, out);
            if (!summary.isEmpty()) {
                QVERIFY2(run.err.startsWith(summary) && run.err.count('\n') == 1, run.err);
            } else {
                QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\d\\n$").match(QString(run.err)).hasMatch(), run.err);
            }
        }
    }

    // The pictures that cannot be read are named on standard error, in
    // order; the others are searched all the same.
    void goesOnPastBrokenPictures_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("plain") << "plain" << QByteArray("comma, \"quote\".png:60,2\ncomma, \"quote\".png:60,2\n");
        QTest::newRow("csv") << "csv"
                             << QByteArray("picture,x,y\r\n\"comma, \"\"quote\"\".png\",60,2\r\n\"comma, \"\"quote\"\".png\",60,2\r\n");
        // Every picture has its row: one not read has no count, and its reason.
        QTest::newRow("summary") << "summary"
                                 << QByteArray("picture,squares,error\r\n\"comma, \"\"quote\"\".png\",1,\r\nbroken.png,,CSV-REASON\r\n"
                                               "missing.png,,no such file\r\n\"comma, \"\"quote\"\".png\",1,\r\n");
        QTest::newRow("json") << "json"
                              << QByteArray("{\"picture\":\"comma, \\\"quote\\\".png\",\"width\":80,\"height\":50,\"squares\":[[60,2]]}\n"
                                            "{\"picture\":\"broken.png\",\"error\":\"REASON\"}\n"
                                            "{\"picture\":\"missing.png\",\"error\":\"no such file\"}\n"
                                            "{\"picture\":\"comma, \\\"quote\\\".png\",\"width\":80,\"height\":50,\"squares\":[[60,2]]}\n");
    }
    void goesOnPastBrokenPictures() {
        QFETCH(QString, format);
        QFETCH(QByteArray, out);
        const TRun run = Run(dir_.path(), {"--find", "--format", format, "--jobs", "3", kQuote, "broken.png", "missing.png", kQuote});
        QCOMPARE(run.status, 1);
        const QList<QByteArray> lines = run.err.split('\n');
        QCOMPARE(lines.size(), 4);  // and nothing after the last line's end
        QVERIFY2(lines[0].startsWith("blacksquares: broken.png: ") && lines[0].size() > 26, run.err);
        QCOMPARE(lines[1], QByteArray("blacksquares: missing.png: no such file"));
        QVERIFY2(lines[2].startsWith("blacksquares: 4 pictures, 2 squares, 2 failed, "), run.err);
        const QByteArray reason = lines[0].mid(26);
        const QByteArray csvReason = reason.contains(',') ? '"' + QByteArray(reason).replace("\"", "\"\"") + '"' : reason;
        QCOMPARE(run.out, QByteArray(out).replace("CSV-REASON", csvReason).replace("REASON", reason));
    }

    // Only a TUserError's reason is a picture's reason: memory running out
    // says so, and any other exception is a fault of the program, said to be
    // one. The other pictures go on either way.
    void tellsAFaultOfTheProgramFromAPicturesReason() {
        struct Case {
            QString name;
            std::function<void()> fail;
            QByteArray error;
        };
        const Case cases[] = {
            {"reason.png", [] { throw TUserError("the picture's data ends early"); }, "the picture's data ends early"},
            {"memory.png", [] { throw std::bad_alloc(); }, "not enough memory to hold the picture"},
            {"fault.png", [] { throw std::logic_error("a promise broken"); }, "internal error: a promise broken"},
            {"runtime.png", [] { throw std::runtime_error("vector too long"); }, "internal error: vector too long"},
            {"fine.png", [] {}, ""},
        };
        TCommandLine options;
        options.find = true;
        options.format = OutputFormatNamed("json");
        options.jobs = 2;
        for (const Case& c : cases) options.pictures << c.name;
        const auto read = [&cases](const QString& name) {
            for (const Case& c : cases)
                if (c.name == name) c.fail();
            return TPixelSurface(20, 20);
        };
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        QVERIFY(out && err);
        QCOMPARE(RunBatch(options, out, err, read), 1);
        QByteArray expectedOut, expectedErr;
        for (const Case& c : cases) {
            if (c.error.isEmpty()) {
                expectedOut += "{\"picture\":\"" + c.name.toUtf8() + "\",\"width\":20,\"height\":20,\"squares\":[]}\n";
            } else {
                expectedOut += "{\"picture\":\"" + c.name.toUtf8() + "\",\"error\":\"" + c.error + "\"}\n";
                expectedErr += "blacksquares: " + c.name.toUtf8() + ": " + c.error + "\n";
            }
        }
        QCOMPARE(Written(out), expectedOut);
        const QByteArray written = Written(err);
        QVERIFY2(written.startsWith(expectedErr + "blacksquares: 5 pictures, 0 squares, 4 failed, "), written);
        std::fclose(out);
        std::fclose(err);
    }

    void readsStandardInput() {
        QFile picture(dir_.filePath(kSpace));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        const QByteArray bytes = picture.readAll();
        QCOMPARE(Run(dir_.path(), {"--find", "-"}, bytes).out, QByteArray("5,6\n40,30\n"));
        QCOMPARE(Run(dir_.path(), {"--find", kQuote, "-"}, bytes).out,
                 QByteArray("comma, \"quote\".png:60,2\n-:5,6\n-:40,30\n"));
        const TRun notPicture = Run(dir_.path(), {"--find", "-", kQuote}, "hello");
        QCOMPARE(notPicture.status, 1);
        QVERIFY2(notPicture.err.startsWith("blacksquares: -: "), notPicture.err);
        QCOMPARE(notPicture.out, QByteArray("comma, \"quote\".png:60,2\n"));
    }

    // Standard input is read whole before it is decoded: never past its
    // limit, and a file that says it is larger is not read at all.
    void readsStandardInputWithinItsLimit_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("asFile");
        QTest::addColumn<QString>("error");  // empty: reads it all
        for (const bool asFile : {false, true}) {
            const QString kind = asFile ? "file, " : "pipe, ";
            QTest::newRow(qPrintable(kind + "at the limit")) << QByteArray(1000, 'a') << asFile << "";
            QTest::newRow(qPrintable(kind + "one byte more")) << QByteArray(1001, 'a') << asFile << "more than 1000 bytes";
            QTest::newRow(qPrintable(kind + "empty")) << QByteArray() << asFile << "empty";
        }
    }
    void readsStandardInputWithinItsLimit() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, asFile);
        QFETCH(QString, error);
        int fd = -1;
        if (asFile) {
            QFile file(dir_.filePath("input"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
            fd = open(qPrintable(file.fileName()), O_RDONLY);
        } else {
            int ends[2];
            QVERIFY(pipe(ends) == 0);
            QCOMPARE(write(ends[1], bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
            close(ends[1]);
            fd = ends[0];
        }
        QVERIFY(fd >= 0);
        try {
            const QByteArray read = ReadAllOf(fd, 1000);
            QVERIFY2(error.isEmpty(), "read past its limit");
            QCOMPARE(read, bytes);
        } catch (const TUserError& e) {
            QVERIFY2(!error.isEmpty() && QString(e.what()).contains(error), e.what());
            if (asFile && !bytes.isEmpty()) QCOMPARE(lseek(fd, 0, SEEK_CUR), 0);  // refused by its size, unread
        }
        close(fd);
    }

    // Every output format is taken by its name, is described in the help,
    // and is listed when a name is wrong; the default is the first.
    void everyOutputFormatIsTakenByItsName() {
        QString error;
        const QString help = CommandLineHelp().simplified();  // the help wraps its lines
        for (const TOutputFormat& format : OutputFormats()) {
            const QString name = QString::fromUtf8(format.name);
            const std::optional<TCommandLine> options = ParseCommandLine({"blacksquares", "--find", "--format", name, kSpace}, error);
            QVERIFY2(options && options->format == &format, qPrintable(error));
            QVERIFY2(options->Batch() == format.namesEachPicture, qPrintable(name));
            QVERIFY2(help.contains(QString::fromUtf8(format.help)), qPrintable(help));
        }
        QVERIFY(!ParseCommandLine({"blacksquares", "--find", "--format", "Csv", kSpace}, error));
        for (const TOutputFormat& format : OutputFormats()) QVERIFY2(error.contains(QString::fromUtf8(format.name)), qPrintable(error));
        const std::optional<TCommandLine> plain = ParseCommandLine({"blacksquares", "--find", kSpace}, error);
        QVERIFY(plain && plain->format == &OutputFormats().front() && !plain->Batch());
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("two pictures, window") << QStringList{kSpace, kQuote} << "one picture";
        QTest::newRow("two pictures, save") << QStringList{"--save", "x.png", kSpace, kQuote} << "--save";
        QTest::newRow("two pictures, place") << QStringList{"--find", "--place", "1", kSpace, kQuote} << "--place";
        QTest::newRow("two pictures, seed") << QStringList{"--find", "--seed", "1", kSpace, kQuote} << "--seed";
        QTest::newRow("standard input twice") << QStringList{"--find", "-", kSpace, "-"} << "standard input";
        QTest::newRow("no such format") << QStringList{"--find", "--format", "xml", kSpace} << "xml";
        QTest::newRow("json without a picture") << QStringList{"--find", "--format", "json"} << "named pictures";
        QTest::newRow("csv with place") << QStringList{"--find", "--format", "csv", "--place", "2", kSpace} << "--place";
        QTest::newRow("format without find") << QStringList{"--format", "csv", kSpace} << "--find";
        QTest::newRow("jobs without find") << QStringList{"--jobs", "2"} << "--find";
        QTest::newRow("no jobs") << QStringList{"--find", "--jobs", "0", kSpace} << "--jobs";
        QTest::newRow("too many jobs") << QStringList{"--find", "--jobs", "257", kSpace} << "--jobs";
        QTest::newRow("jobs not whole") << QStringList{"--find", "--jobs", "two", kSpace} << "--jobs";
        QTest::newRow("an empty name among others") << QStringList{"--find", kSpace, ""} << "empty";
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const TRun run = Run(dir_.path(), arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith("blacksquares: ") && run.err.count('\n') == 1 && run.err.contains(error.toUtf8()), run.err);
        QVERIFY(run.out.isEmpty());
    }

    // Output that cannot be written stops the run with one line saying why.
    void saysWhenOutputFails() {
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        QVERIFY(full >= 0);
        const TRun run = RunProgram(BLACKSQUARES_PROGRAM, {"--find", "--format", "json", kSpace, kQuote},
                                    {.folder = dir_.path(), .input = {}, .setUp = [full] { dup2(full, STDOUT_FILENO); }, .display = false,
                                     .started = {}});
        close(full);
        QVERIFY2(run.status == 1, qPrintable(run.Story()));
        QCOMPARE(run.err, QByteArray("blacksquares: standard output: No space left on device\n"));
    }

    // A name that is no UTF-8 still gives valid JSON (the bytes that are no
    // UTF-8 written \xhh, as a backslash and the byte's two hex digits), and
    // the picture, which does not exist, counts as failed.
    void namesThatAreNoUtf8GiveValidJson() {
        const TRun run = RunProgram("/bin/sh",
                                    {"-c", "exec \"$0\" --find --format json \"$(printf 'x\\377.png')\" \"$1\"", BLACKSQUARES_PROGRAM, kQuote},
                                    {.folder = dir_.path(), .input = {}, .setUp = {}, .display = false, .started = {}});
        QVERIFY2(run.status == 1, qPrintable(run.Story()));
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), 3);
        QJsonParseError error;
        const QJsonObject first = QJsonDocument::fromJson(lines[0], &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(first.value("picture").toString(), QString("x\\xff.png"));
        QVERIFY(first.contains("error"));
        QVERIFY(QJsonDocument::fromJson(lines[1]).object().contains("squares"));
    }

    // On a terminal, standard error shows the pictures done as the run
    // goes, in one line erased before the summary; elsewhere, only the
    // summary.
    void showsProgressOnlyOnATerminal() {
        const QStringList arguments{"--find", "--jobs", "2", kSpace, "broken.png", kQuote};
        const TRun onTerminal = Run(dir_.path(), arguments, {}, TTerminal::kStandardError);
        QCOMPARE(onTerminal.status, 1);
        QVERIFY2(QRegularExpression("^\r\033\\[K\\d of 3 pictures").match(QString(onTerminal.err)).hasMatch(), onTerminal.err);
        // What stays on the screen: the failure and the summary, the
        // progress line erased.
        const QList<QByteArray> shown = Screen(onTerminal.err);
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown[0].startsWith("blacksquares: broken.png: "), onTerminal.err);
        QVERIFY2(shown[1].startsWith("blacksquares: 3 pictures, 3 squares, 1 failed, "), onTerminal.err);
        QCOMPARE(shown[2], QByteArray());

        const TRun onPipe = Run(dir_.path(), arguments);
        QCOMPARE(onPipe.out, onTerminal.out);
        QVERIFY2(!onPipe.err.contains('\r') && !onPipe.err.contains("of 3") && onPipe.err.count('\n') == 2, onPipe.err);
        QVERIFY2(Run(dir_.path(), {"--find", kSpace}, {}, TTerminal::kStandardError).err.indexOf("of 1") < 0, "a progress line for one picture");
    }

    // Names holding what means something in CSV or in JSON come back
    // exactly from the output: real files of those names, searched by the
    // program, its CSV parsed back as RFC 4180 has it and its JSON lines as
    // JSON. Each picture's square is at its own place, so that a row that
    // goes to the wrong name shows too.
    void everyNameComesBackFromTheOutput() {
        const QStringList names{
            "plain.png",
            "line\nbreak.png",
            "carriage\rreturn.png",
            "both\r\nends.png",
            "comma,name.png",
            "\"quoted\" \"\".png",
            "\",\r\n\".png",  // every special character at once
            " leading space.png",
            "trailing space.png ",
            "=1+2 looks like a formula.png",  // written as it is: a name, not a guarded cell
            "tab\there.png",
            "escape\x1b[31m and bell\x07.png",
            "back\\slash.png",
            "\u00fcn\u00efcode \u2713.png",
        };
        QDir folder(dir_.filePath("names"));
        QVERIFY(folder.mkpath("."));
        for (int i = 0; i < names.size(); ++i) {
            SavePicture(folder.filePath("saved.png"), {80, 50}, {{2 + i, 3}});  // Qt takes the format from a name's end
            QVERIFY(QFile::rename(folder.filePath("saved.png"), folder.filePath(names[i])));
        }

        // CSV and JSON double a backslash, which escapes a byte that is no
        // UTF-8 (\xhh): undoing that gives the name back.
        const auto written = [](QString name) { return name.replace("\\", "\\\\"); };
        const TRun csv = Run(folder.path(), QStringList{"--find", "--format", "csv"} + names);
        QVERIFY2(csv.status == 0, csv.err);
        const std::optional<QList<QByteArrayList>> records = CsvRecords(csv.out);
        QVERIFY2(records, csv.out);
        QList<QByteArrayList> expected{{"picture", "x", "y"}};
        for (int i = 0; i < names.size(); ++i) expected.append({written(names[i]).toUtf8(), QByteArray::number(2 + i), "3"});
        QCOMPARE(*records, expected);

        // The summary names each picture as csv does, one row a picture.
        const TRun summary = Run(folder.path(), QStringList{"--find", "--format", "summary"} + names);
        QVERIFY2(summary.status == 0, summary.err);
        const std::optional<QList<QByteArrayList>> rows = CsvRecords(summary.out);
        QVERIFY2(rows, summary.out);
        QList<QByteArrayList> expectedRows{{"picture", "squares", "error"}};
        for (const QString& name : names) expectedRows.append({written(name).toUtf8(), "1", ""});
        QCOMPARE(*rows, expectedRows);

        const TRun json = Run(folder.path(), QStringList{"--find", "--format", "json"} + names);
        QVERIFY2(json.status == 0, json.err);
        const QList<QByteArray> lines = json.out.split('\n');
        QCOMPARE(lines.size(), names.size() + 1);  // one a picture, each ended
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY2(std::none_of(lines[i].begin(), lines[i].end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                     lines[i]);  // JSON escapes every control character
            QJsonParseError error;
            const QJsonObject object = QJsonDocument::fromJson(lines[i], &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, lines[i]);
            QCOMPARE(object.value("picture").toString(), written(names[i]));
            QCOMPARE(object.value("squares").toArray(), QJsonArray({QJsonArray{2 + i, 3}}));
        }
        QCOMPARE(lines.back(), QByteArray());
    }

    // The found lines and the progress on one terminal, as in a shell: each
    // found line takes the progress line's place whole, and the screen is
    // left with the found lines and the summary, nothing of the progress.
    // Every found line is shorter than any progress line ("0 of 5
    // pictures"), so any part of one left behind shows after it.
    void foundLinesTakeTheProgressLinesPlaceWhole() {
        QDir folder(dir_.filePath("terminal"));
        QVERIFY(folder.mkpath("."));
        const QStringList names{"a.png", "bcd.png", "ef.png", "ghijk.png", "l.png"};
        for (const QString& name : names) SavePicture(folder.filePath(name), {80, 50}, {{5, 6}});
        const TRun run = Run(folder.path(), QStringList{"--find", "--jobs", "2"} + names, {}, TTerminal::kBothOutputs);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains(" of 5 pictures"), run.err);  // drawn at the latest after the first picture's lines
        const QList<QByteArray> shown = Screen(run.err);
        QCOMPARE(shown.size(), names.size() + 2);
        for (int i = 0; i < names.size(); ++i) QCOMPARE(shown[i], names[i].toUtf8() + ":5,6");
        const QRegularExpression summary("^blacksquares: 5 pictures, 5 squares, 0 failed, \\d+\\.\\d\\d s, \\d+ pictures a minute$");
        QVERIFY2(summary.match(QString(shown[names.size()])).hasMatch(), run.err);
        QCOMPARE(shown.back(), QByteArray());
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(BatchFindTest)
#include "batch_find_test.moc"
