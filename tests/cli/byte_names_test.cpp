// Files whose names are no UTF-8 (café written in Latin-1: "caf\xe9"), run
// as users run the program: named on the command line, in a list, found in
// a folder. Each is read, shown with the bytes that are no UTF-8 written
// \xhh, and named in CSV and JSON in a form that maps back to the file.

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/program_run.h"

namespace {

using TRun = TProgramRun;

// A shell word that gives exactly bytes, whatever they are.
QByteArray ShellWord(const QByteArray& bytes) {
    QByteArray format;
    for (const char c : bytes) format += "\\" + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
    return "\"$(printf '" + format + "')\"";
}

// Runs the program with no display in dir with arguments as bytes (a
// QProcess would pass them as UTF-8, U+FFFD for the rest), feeding it input.
TRun Run(const QString& dir, const QList<QByteArray>& arguments, const QByteArray& input = {}) {
    QByteArray script = "exec \"$0\"";
    for (const QByteArray& argument : arguments) script += " " + ShellWord(argument);
    const QStringList words{"-c", QString::fromLatin1(script), BLACKSQUARES_PROGRAM};
    const TRun run = RunProgram("/bin/sh", words, {.folder = dir, .input = input, .setUp = {}, .display = false, .started = {}});
    TellIfAbnormal(words, run);
    return run;
}

// Writes bytes to the file whose name is path's bytes, which Qt's files
// could not name.
bool WriteAt(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

bool ExistsAt(const QByteArray& path) { return ::access(path.constData(), F_OK) == 0; }

// A white 40 x 30 PNG with one black 10 x 10 square at (x, y).
QByteArray SquarePng(int x, int y) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int dy = 0; dy < 10; ++dy)
        for (int dx = 0; dx < 10; ++dx) image.setPixel(x + dx, y + dy, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// The name's bytes from the form CSV and JSON give: "\\" a backslash,
// "\xhh" the byte hh, the rest UTF-8.
QByteArray Unescaped(const QString& reversible) {
    const QByteArray text = reversible.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && text.mid(i + 1, 1) == "\\") {
            bytes += '\\';
            ++i;
        } else if (text[i] == '\\' && text.mid(i + 1, 1) == "x") {
            bytes += static_cast<char>(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

const QByteArray kCafe = "caf\xe9.png";          // Latin-1
const QByteArray kBackslash = "a\\b \xc3\xa9.png";  // UTF-8, with a backslash in it

}  // namespace

class ByteNamesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkpath("tree/sub"));
        const QByteArray root = QFile::encodeName(dir_.path()) + "/";
        QVERIFY(WriteAt(root + kCafe, SquarePng(1, 2)));
        QVERIFY(WriteAt(root + kBackslash, SquarePng(3, 4)));
        QVERIFY(WriteAt(root + "tree/sub/" + kCafe, SquarePng(5, 6)));
        QVERIFY(WriteAt(root + "tree/\xff.png", SquarePng(7, 8)));
        QVERIFY(WriteAt(root + "liste\xe9", kCafe + "\n"));
    }

    // Every way a name reaches the program, and how each output writes it.
    void readsAndNamesTheFile_data() {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");  // how standard error starts
        QTest::newRow("named alone") << QList<QByteArray>{"--find", kCafe} << QByteArray() << QByteArray("1,2\n") << QByteArray();
        QTest::newRow("named with another, plain")
            << QList<QByteArray>{"--find", kCafe, kBackslash} << QByteArray()
            << QByteArray("caf\\xe9.png:1,2\na\\b \xc3\xa9.png:3,4\n") << QByteArray("blacksquares: 2 pictures, 2 squares, 0 failed, ");
        QTest::newRow("csv") << QList<QByteArray>{"--find", "--format", "csv", kCafe, kBackslash} << QByteArray()
                             << QByteArray("picture,x,y\r\ncaf\\xe9.png,1,2\r\na\\\\b \xc3\xa9.png,3,4\r\n")
                             << QByteArray("blacksquares: 2 pictures");
        QTest::newRow("json") << QList<QByteArray>{"--find", "--format", "json", kCafe} << QByteArray()
                              << QByteArray("{\"picture\":\"caf\\\\xe9.png\",\"width\":40,\"height\":30,\"squares\":[[1,2]]}\n")
                              << QByteArray();
        QTest::newRow("listed a line each") << QList<QByteArray>{"--find", "--files-from", "-"} << kCafe + "\n" + kBackslash + "\n"
                                            << QByteArray("caf\\xe9.png:1,2\na\\b \xc3\xa9.png:3,4\n") << QByteArray("blacksquares: 2 pictures");
        QTest::newRow("listed, NUL-ended") << QList<QByteArray>{"--find", "--files-from", "-", "--null"} << kCafe + '\0'
                                           << QByteArray("caf\\xe9.png:1,2\n") << QByteArray("blacksquares: 1 pictures");
        QTest::newRow("in a folder") << QList<QByteArray>{"--find", "--recursive", "tree"} << QByteArray()
                                     << QByteArray("tree/sub/caf\\xe9.png:5,6\ntree/\\xff.png:7,8\n") << QByteArray("blacksquares: 2 pictures");
        QTest::newRow("missing") << QList<QByteArray>{"--find", "n\xe9" "ant.png"} << QByteArray() << QByteArray()
                                 << QByteArray("blacksquares: n\\xe9ant.png: no such file\n");
        QTest::newRow("a list so named") << QList<QByteArray>{"--find", "--files-from", "liste\xe9"} << QByteArray()
                                         << QByteArray("caf\\xe9.png:1,2\n") << QByteArray("blacksquares: 1 pictures");
        QTest::newRow("a list that is missing") << QList<QByteArray>{"--find", "--files-from", "list\xe9"} << QByteArray()
                                                << QByteArray() << QByteArray("blacksquares: list\\xe9: no such file\n");
    }
    void readsAndNamesTheFile() {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const TRun run = Run(dir_.path(), arguments, input);
        QCOMPARE(run.out, out);
        QVERIFY2(run.err.startsWith(err), run.err.constData());
    }

    // What CSV and JSON give maps back to the file's very bytes.
    void csvAndJsonNamesMapBackToTheFile() {
        const TRun json = Run(dir_.path(), {"--find", "--format", "json", kCafe, kBackslash});
        const QList<QByteArray> lines = json.out.split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(Unescaped(QJsonDocument::fromJson(lines[0]).object().value("picture").toString()), kCafe);
        QCOMPARE(Unescaped(QJsonDocument::fromJson(lines[1]).object().value("picture").toString()), kBackslash);
        const TRun csv = Run(dir_.path(), {"--find", "--format", "csv", kBackslash});
        QCOMPARE(Unescaped(QString::fromUtf8(csv.out.split('\n')[1].split(',')[0])), kBackslash);
    }

    // Files written from such names keep their bytes: a saved picture, and
    // a marked page named after its picture.
    void writesFilesOfTheSameBytes() {
        const QByteArray root = QFile::encodeName(dir_.path()) + "/";
        const QByteArray saved = "sortie\xe9.png";
        const TRun save = Run(dir_.path(), {"--save", saved, kCafe});
        QVERIFY2(save.status == 0, save.err.constData());
        QVERIFY(ExistsAt(root + saved));
        QVERIFY(QDir(dir_.path()).mkdir("marked"));
        const TRun marked = Run(dir_.path(), {"--find", "--marked", "marked", kCafe});
        QVERIFY2(marked.status == 0, marked.err.constData());
        QVERIFY(ExistsAt(root + "marked/caf\xe9.png"));
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(ByteNamesTest)
#include "byte_names_test.moc"
