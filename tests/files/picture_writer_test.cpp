#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"
#include "files/picture_file.h"
#include "files/picture_writer.h"
#include "files/save_formats.h"
#include "formats/bitmap/bitmap_codec.h"
#include "tests/files/file_bytes.h"
#include "tests/support/reason.h"

namespace {

// What lstat says path is: "file", "link", "FIFO", "device", "socket",
// "folder", or "none".
QString KindAt(const QString& path) {
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) return "none";
    if (S_ISREG(info.st_mode)) return "file";
    if (S_ISLNK(info.st_mode)) return "link";
    if (S_ISFIFO(info.st_mode)) return "FIFO";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "device";
    if (S_ISSOCK(info.st_mode)) return "socket";
    if (S_ISDIR(info.st_mode)) return "folder";
    return "other";
}

// Makes a special file of kind at path; false if this machine does not let us.
bool MakeSpecial(const QString& kind, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == "FIFO") return mkfifo(name.constData(), 0644) == 0;
    if (kind == "folder") return mkdir(name.constData(), 0755) == 0;
    if (kind == "device") return mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
    if (kind == "socket") {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
        std::copy(name.begin(), name.end(), address.sun_path);
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);  // the socket's file stays
        return bound;
    }
    return false;
}

TPixelSurface SmallPicture() {
    TPixelSurface picture(20, 12);
    picture.FillRect(2, 1, 12, 11, kBlack);
    return picture;
}

// A picture of width x height with repeatable pixels: noise over a gradient,
// so that every channel and both row directions differ from pixel to pixel.
TPixelSurface KnownPicture(int width, int height) {
    TPixelSurface picture(width, height);
    QRandomGenerator random(301);
    std::vector<ColourValue> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[static_cast<std::size_t>(x)] = (static_cast<ColourValue>(x * 7 + y) & 0xFF) | random.bounded(256u) << 8 |
                                               static_cast<ColourValue>((x + y * 3) & 0xFF) << 16;
        picture.SetRow(y, row);
    }
    return picture;
}

// Every pixel of the file at path as Qt's own reader, a decoder independent
// of the writer, reads it; "" when it reads nothing.
QString PixelsDifferFrom(const TPixelSurface& picture, const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) return "unreadable: " + reader.errorString();
    if (image.size() != QSize(picture.Width(), picture.Height())) return "another size";
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const ColourValue c = picture.Pixel(x, y);
            const QRgb want = qRgb(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
            if (image.pixel(x, y) != want) return QString("pixel %1,%2").arg(x).arg(y);
        }
    return {};
}

// The header of a PNG file: its colour type and bit depth, from IHDR.
std::pair<int, int> PngTypeAndDepth(const QByteArray& file) {
    if (file.size() < 26 || !file.startsWith("\x89PNG\r\n\x1a\n") || file.mid(12, 4) != "IHDR") return {-1, -1};
    return {static_cast<unsigned char>(file[25]), static_cast<unsigned char>(file[24])};
}

QByteArray BitmapBytes(const TPixelSurface& picture) {
    const std::vector<std::uint8_t> encoded = EncodeBitmap(picture);
    return QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
}

}  // namespace

class PictureWriterTest : public QObject {
    Q_OBJECT

private slots:
    // Nothing but a regular file is ever replaced: a FIFO would block the
    // save (or lose the picture into a pipe), a device is the system's own.
    void refusesWhatIsNotARegularFileAndLeavesIt_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "FIFO" << false << "not a regular file: it is a FIFO";
        QTest::newRow("link to a FIFO") << "FIFO" << true << "not a regular file: the link leads to a FIFO";
        QTest::newRow("device") << "device" << false << "not a regular file: it is a character device";
        QTest::newRow("link to a device") << "device" << true << "the link leads to a character device";
        QTest::newRow("socket") << "socket" << false << "not a regular file: it is a socket";
        QTest::newRow("link to a folder") << "folder" << true << "the link leads to a folder";
    }
    void refusesWhatIsNotARegularFileAndLeavesIt() {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString special = dir.filePath("special.png");
        if (!MakeSpecial(kind, special)) QSKIP(qPrintable("cannot make a " + kind + " here"));
        const QString path = throughLink ? dir.filePath("link.png") : special;
        if (throughLink) QVERIFY(QFile::link("special.png", path));

        const QString why = Reason([&] { WritePicture(SmallPicture(), path); });
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(KindAt(special), kind);
        if (throughLink) QCOMPARE(KindAt(path), QString("link"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(),
                 throughLink ? 2 : 1);  // nothing left behind
    }

    void refusesALoopOfLinks() {
        QTemporaryDir dir;
        QVERIFY(QFile::link("b.png", dir.filePath("a.png")));
        QVERIFY(QFile::link("a.png", dir.filePath("b.png")));
        const QString why = Reason([&] { WritePicture(SmallPicture(), dir.filePath("a.png")); });
        QVERIFY2(why.contains("loop"), qPrintable(why));
        QCOMPARE(KindAt(dir.filePath("a.png")), QString("link"));
    }

    // A link is written through: the picture goes to the file it leads to
    // (one yet to be made, too), and the link stays a link.
    void writesThroughALinkAndKeepsIt_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to a file") << true;
        QTest::newRow("to no file yet") << false;
    }
    void writesThroughALinkAndKeepsIt() {
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("pictures"));
        const QString target = dir.filePath("pictures/target.bmp");
        if (targetExists) WriteBytes(target, "old contents");
        const QString link = dir.filePath("link.bmp");
        QVERIFY(QFile::link("pictures/target.bmp", link));  // relative, as links usually are

        WritePicture(SmallPicture(), link);
        QCOMPARE(KindAt(link), QString("link"));
        QCOMPARE(KindAt(target), QString("file"));
        QVERIFY(EncodeBitmap(ReadPicture(target)) == EncodeBitmap(SmallPicture()));
        QCOMPARE(QDir(dir.filePath("pictures")).entryList(QDir::Files).size(), 1);
    }

    // A replaced file keeps its permissions; a read-only one is not replaced.
    void keepsThePermissionsOfTheFileItReplaces() {
        QTemporaryDir dir;
        const QString path = dir.filePath("shared.png");
        WriteBytes(path, "old contents");
        QCOMPARE(chmod(QFile::encodeName(path).constData(), 0660), 0);
        WritePicture(SmallPicture(), path);
        struct stat info;
        QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0660u);
    }

    // A saved PNG holds every pixel as it was, 8-bit red, green and blue,
    // read back by Qt's reader; a bitmap is byte for byte the encoder's. A
    // new picture (a marked page), written quickly, holds them as well.
    void savesEveryPixel_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("one pixel") << 1 << 1;
        QTest::newRow("one column") << 1 << 17;
        QTest::newRow("rows of 9 bytes, 12 in a bitmap") << 3 << 2;
        QTest::newRow("odd sides") << 7 << 5;
        QTest::newRow("many PNG data chunks") << 640 << 211;
        QTest::newRow("quick: several data chunks and row batches") << 1000 << 800;
        QTest::newRow("quick: a row longer than a batch") << 100000 << 2;
    }
    void savesEveryPixel() {
        QFETCH(int, width);
        QFETCH(int, height);
        const TPixelSurface picture = KnownPicture(width, height);
        QTemporaryDir dir;
        WritePicture(picture, dir.filePath("a.png"));
        WritePicture(picture, dir.filePath("a.bmp"));
        QCOMPARE(PixelsDifferFrom(picture, dir.filePath("a.png")), QString());
        QCOMPARE(PngTypeAndDepth(FileBytes(dir.filePath("a.png"))), std::make_pair(2, 8));
        QCOMPARE(FileBytes(dir.filePath("a.bmp")), BitmapBytes(picture));
        QCOMPARE(WriteNewPicture(picture, dir.filePath("new.png"), [] { return QString(); }), dir.filePath("new.png"));
        QCOMPARE(PixelsDifferFrom(picture, dir.filePath("new.png")), QString());
        QCOMPARE(PngTypeAndDepth(FileBytes(dir.filePath("new.png"))), std::make_pair(2, 8));
        const TPixelSurface back = ReadPicture(dir.filePath("new.png"));  // the program's own reader too
        QCOMPARE(back.Width(), width);
        QCOMPARE(back.Height(), height);
        for (int y = 0; y < height; ++y)
            QVERIFY2(std::equal(back.View().RowWords(y), back.View().RowWords(y) + width, picture.View().RowWords(y)), qPrintable(QString::number(y)));
    }

    // A picture without pixels has no file in any format: the reason says
    // so, and the old file stays.
    void refusesAnEmptyPictureInEveryFormat() {
        QTemporaryDir dir;
        for (const TSaveFormat& format : SaveFormats()) {
            const QString path = dir.filePath("old." + QString::fromUtf8(format.suffixes.front()));
            WriteBytes(path, "old contents");
            for (const QSize size : {QSize(0, 4), QSize(4, 0)}) {
                const QString why = Reason([&] { WritePicture(TPixelSurface(size.width(), size.height()), path); });
                QVERIFY2(why.contains("empty picture"), qPrintable(why));
            }
            QCOMPARE(FileBytes(path), QByteArray("old contents"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), static_cast<int>(SaveFormats().size()));
    }

    // Every save format is chosen by each of its suffixes, in any letter
    // case, keeps every pixel, and is named where the formats are listed.
    void everySaveFormatIsTakenByItsSuffixes() {
        const TPixelSurface picture = KnownPicture(13, 6);
        QTemporaryDir dir;
        QMimeDatabase types;
        for (const TSaveFormat& format : SaveFormats()) {
            for (const std::string_view known : format.suffixes) {
                const QString suffix = QString::fromUtf8(known);
                for (const QString& name : {"a." + suffix, "B." + suffix.toUpper()}) {
                    const QString path = dir.filePath(name);
                    QCOMPARE(SaveFormatFor(path), &format);
                    WritePicture(picture, path);
                    QVERIFY2(types.mimeTypeForFile(path, QMimeDatabase::MatchContent).inherits(QString::fromUtf8(format.mimeType)),
                             qPrintable(name));
                    QVERIFY(EncodeBitmap(ReadPicture(path)) == EncodeBitmap(picture));
                }
                QVERIFY2(SaveSuffixList().contains('.' + suffix), qPrintable(SaveSuffixList()));
                QVERIFY(SaveDialogFilters().filter("*." + suffix).size() == 1);
            }
        }
        QCOMPARE(SaveFormatFor(dir.filePath("a.png.jpg")), nullptr);
        QCOMPARE(SaveFormatFor(dir.filePath("png")), nullptr);
    }

    // The Save dialog offers PNG first, then BMP, each with the system's
    // name for it and its one suffix.
    void theSaveDialogOffersPngFirst() {
        const QMimeDatabase types;
        QCOMPARE(SaveDialogFilters(), (QStringList{types.mimeTypeForName("image/png").comment() + " (*.png)",
                                                   types.mimeTypeForName("image/bmp").comment() + " (*.bmp)"}));
        QCOMPARE(DefaultSaveSuffix(), QString("png"));
    }

    void namesAFullDisk() { QCOMPARE(WriteFailureReason(ENOSPC), QString("the disk is full")); }

    // On a real full disk (a small tmpfs: needs the right to mount one) the
    // save fails saying so, and the old file stays whole. A small picture
    // fits in a write buffer and fails only when flushed, a large one at
    // once: both must be caught.
    void aFullDiskLeavesTheOldFile_data() {
        QTest::addColumn<int>("side");
        QTest::newRow("small picture") << 30;
        QTest::newRow("large picture") << 300;
    }
    void aFullDiskLeavesTheOldFile() {
        QFETCH(int, side);
        QTemporaryDir dir;
        const QByteArray disk = QFile::encodeName(dir.path());
        if (mount("tmpfs", disk.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP(qPrintable(QString("cannot mount a small disk here: %1").arg(std::strerror(errno))));
        const auto unmount = qScopeGuard([&] { umount(disk.constData()); });
        const QString path = dir.filePath("old.bmp");
        WriteBytes(path, "old contents");
        QFile filler(dir.filePath("filler"));  // takes what is left: its write comes up short
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        filler.write(QByteArray(64 * 1024, 'x'));
        filler.close();

        const QString why = Reason([&] { WritePicture(TPixelSurface(side, side), path); });
        QCOMPARE(why, QString("the disk is full"));
        QCOMPARE(FileBytes(path), QByteArray("old contents"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no half-written file beside it
    }

    // A save ended by a signal while the new file is being written leaves
    // the old file whole and nothing beside it: the unnamed file vanishes
    // with the process (even by SIGKILL), the named one is removed by the
    // handler of SIGINT, SIGTERM and SIGHUP.
    void anInterruptedSaveLeavesNothing_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("unnamed");
        for (const bool unnamed : {true, false})
            for (const auto& [name, signal] : {std::pair{"SIGINT", SIGINT}, std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP},
                                               std::pair{"SIGKILL", SIGKILL}}) {
                if (!unnamed && signal == SIGKILL) continue;  // nothing can remove a named file then
                QTest::newRow(qPrintable(QString("%1, %2 file").arg(name, unnamed ? "unnamed" : "named"))) << signal << unnamed;
            }
    }
    void anInterruptedSaveLeavesNothing() {
        QFETCH(int, signal);
        QFETCH(bool, unnamed);
        QTemporaryDir dir;
        const QString path = dir.filePath("old.bmp");
        WriteBytes(path, "old contents");
        const QByteArray folder = QFile::encodeName(dir.path()) + "/";
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // As in the command line: the test's own handlers of these
            // signals print where it was, and go.
            for (const int ending : {SIGINT, SIGTERM, SIGHUP}) std::signal(ending, SIG_DFL);
            try {
                ReplaceFile(path, QByteArray(256 << 20, 'x'), unnamed);
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        // Sent once the child holds a file of the folder open (other than
        // the old one): the new file, being written.
        const QByteArray fds = "/proc/" + QByteArray::number(child) + "/fd";
        bool sent = false;
        int status = 0;
        while (!sent && waitpid(child, &status, WNOHANG) == 0) {
            for (const QString& fd : QDir(QString::fromLatin1(fds)).entryList(QDir::Files | QDir::System)) {
                char target[PATH_MAX + 1] = {};
                const ssize_t length = readlink((fds + "/" + QFile::encodeName(fd)).constData(), target, PATH_MAX);
                const QByteArray link(target, length > 0 ? length : 0);
                if (link.startsWith(folder) && !link.endsWith("/old.bmp")) {
                    QCOMPARE(kill(child, signal), 0);
                    sent = true;
                    break;
                }
            }
        }
        QVERIFY2(sent, "the save ended before the signal could be sent");
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == signal, qPrintable(QString("status %1").arg(status)));
        QCOMPARE(FileBytes(path), QByteArray("old contents"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"old.bmp"});
    }
};

QTEST_MAIN(PictureWriterTest)
#include "picture_writer_test.moc"
