#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "core/picture/user_error.h"
#include "tests/files/file_bytes.h"
#include "files/picture_file.h"
#include "files/picture_pages.h"
#include "tests/support/tiff_patches.h"
#include "tests/support/tool_run.h"

namespace {

// Page k (from 1) of the test's documents: k + 10 wide, so that a page read
// shows which page it is, with a black pixel at (k, k) on white.
QImage Page(int k) {
    QImage page(k + 10, 12, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setPixel(k, k, qRgb(0, 0, 0));
    return page;
}

struct TWalked {
    QList<TPageOfFile> pages;
    QString error;  // what the walk threw at its end; empty: none
    int errorPage = 0;  // the page a TPageError named
};

TWalked WalkAll(const QString& path) {
    TWalked walked;
    try {
        TPicturePageWalk walk(path);
        while (const std::optional<TPageOfFile> page = walk.Next()) walked.pages << *page;
    } catch (const TPageError& e) {
        walked.error = QString::fromStdString(e.what());
        walked.errorPage = e.Page();
    } catch (const TUserError& e) {
        walked.error = QString::fromStdString(e.what());
    }
    return walked;
}

QString ReadReason(const QString& path, const TPageOfFile& page) {
    try {
        ReadPage(path, page);
    } catch (const TUserError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

}  // namespace

class PicturePagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        // Pages 1 to 3, each a TIFF of its own, and joined by tiffcp.
        for (int k = 1; k <= 3; ++k) {
            QVERIFY(Page(k).save(In(QString("p%1.ppm").arg(k)), "PPM"));
            QVERIFY(Page(k).save(In(QString("p%1.png").arg(k)), "PNG"));
            Run({"ppm2tiff", QString("p%1.ppm").arg(k), QString("p%1.tif").arg(k)});
        }
        Run({"tiffcp", "p1.tif", "p2.tif", "p3.tif", "three.tif"});
    }

    // Every picture file as pages: a document's in order, each read as
    // exactly its own page; any other picture as one page, read as
    // ReadPicture reads it.
    void pagesInOrder_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("document");
        QTest::newRow("a PNG") << "p2.png" << 1 << false;
        QTest::newRow("a TIFF of one page") << "p2.tif" << 1 << true;
        QTest::newRow("a TIFF of three pages") << "three.tif" << 3 << true;
    }
    void pagesInOrder() {
        QFETCH(QString, file);
        QFETCH(int, pages);
        QFETCH(bool, document);
        const TWalked walked = WalkAll(In(file));
        QCOMPARE(walked.error, QString());
        QCOMPARE(walked.pages.size(), pages);
        {
            TPicturePageWalk walk(In(file));
            QCOMPARE(walk.PageCount(), pages);
        }
        for (int i = 0; i < pages; ++i) {
            const TPageOfFile& page = walked.pages[i];
            QCOMPARE(page.number, i + 1);
            QCOMPARE(page.ofSeveral, pages > 1);
            QCOMPARE(page.ofDocument, document);
            // Page i + 1 of three; the page itself of one page (p2).
            const int k = pages > 1 ? i + 1 : 2;
            const TPixelSurface read = ReadPage(In(file), page);
            QCOMPARE(read.Width(), k + 10);
            QCOMPARE(read.Pixel(k, k), ReadPicture(In(QString("p%1.png").arg(k))).Pixel(k, k));
            QVERIFY(read.Pixel(k, k) != read.Pixel(0, 0));
        }
    }

    // The pages come one at a time, the chain followed only as far as the
    // page asked for and one beyond: the pages before a break are handed out
    // (and say they are of several), then the break is told with its page.
    void aBrokenChainGivesThePagesBeforeIt_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("pagesBefore");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("errorPage");
        QTest::newRow("the last page links to the first") << "loop to first" << 3 << "its pages loop" << 0;
        QTest::newRow("a page links to itself") << "loop to itself" << 2 << "its pages loop" << 0;
        QTest::newRow("a link past the end") << "past end" << 2 << "page 3: the file ends before its directory" << 3;
        QTest::newRow("the file cut inside a directory") << "cut" << 2 << "page 3: the file ends inside its directory" << 3;
    }
    void aBrokenChainGivesThePagesBeforeIt() {
        QFETCH(QString, fault);
        QFETCH(int, pagesBefore);
        QFETCH(QString, error);
        QFETCH(int, errorPage);
        QByteArray tiff = FileBytes(In("three.tif"));
        const QList<quint32> directories = Directories(tiff);
        QCOMPARE(directories.size(), 3);
        if (fault == "loop to first") Relink(tiff, 2, directories[0]);
        if (fault == "loop to itself") Relink(tiff, 1, directories[1]);
        if (fault == "past end") Relink(tiff, 1, static_cast<quint32>(tiff.size() + 100));
        if (fault == "cut") {
            Relink(tiff, 1, static_cast<quint32>(tiff.size() - 4));
        }
        WriteBytes(In("broken.tif"), tiff);
        const TWalked walked = WalkAll(In("broken.tif"));
        QCOMPARE(walked.error, error);
        QCOMPARE(walked.errorPage, errorPage);
        QCOMPARE(walked.pages.size(), pagesBefore);
        for (int i = 0; i < pagesBefore; ++i) {
            QCOMPARE(walked.pages[i].number, i + 1);
            QVERIFY(walked.pages[i].ofSeveral);
            QCOMPARE(ReadPage(In("broken.tif"), walked.pages[i]).Width(), i + 11);
        }
    }

    // A page that cannot be read names its page in a file of several, and
    // is refused as the file's one picture (as ReadPicture refuses it) in a
    // file of one page.
    void aDamagedPageIsNamed() {
        constexpr quint16 kStripOffsets = 273;
        QByteArray threeBytes = FileBytes(In("three.tif")), oneBytes = FileBytes(In("p2.tif"));
        SetEntry(threeBytes, 1, kStripOffsets, 99999999);  // page 2's strip past the end
        SetEntry(oneBytes, 0, kStripOffsets, 99999999);
        WriteBytes(In("three.tif"), threeBytes);
        WriteBytes(In("p2.tif"), oneBytes);
        const TWalked three = WalkAll(In("three.tif"));
        QCOMPARE(three.pages.size(), 3);
        QCOMPARE(ReadReason(In("three.tif"), three.pages[1]), QString("page 2: the picture's data lies past the end of the file"));
        QCOMPARE(ReadReason(In("three.tif"), three.pages[0]), QString());
        QCOMPARE(ReadReason(In("three.tif"), three.pages[2]), QString());
        const TWalked one = WalkAll(In("p2.tif"));
        QCOMPARE(one.pages.size(), 1);
        const QString reason = ReadReason(In("p2.tif"), one.pages[0]);
        QCOMPARE(reason, QString("the picture's data lies past the end of the file"));
        try {
            ReadPicture(In("p2.tif"));
            QFAIL("read");
        } catch (const TUserError& e) {
            QCOMPARE(QString::fromStdString(e.what()), reason);
        }
    }

    // Opening refuses as ReadPicture does, with the same reasons.
    void opensAsPicturesOpen() {
        QVERIFY(QDir(dir_.path()).mkdir("folder"));
        WriteBytes(In("not.tif"), "not a TIFF at all");
        for (const QString name : {"missing.png", "folder", "not.tif"}) {
            QString walkReason, readReason;
            try {
                TPicturePageWalk walk(In(name));
                walk.Next();
            } catch (const TUserError& e) {
                walkReason = QString::fromStdString(e.what());
            }
            try {
                ReadPicture(In(name));
            } catch (const TUserError& e) {
                readReason = QString::fromStdString(e.what());
            }
            QVERIFY2(!walkReason.isEmpty(), qPrintable(name));
            QCOMPARE(walkReason, readReason);
        }
    }

    // A read that wants no picture of more than some pixels (a read ahead of
    // need) stops with TCancelled at the size the file declares, before any
    // row is decoded, in every format: the program's own decoders, Qt's
    // readers, and a document's pages, alone or among several. A picture of
    // exactly that many pixels is read.
    void aReadStopsAtAPictureLargerThanItWants_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pixels");
        const int page2 = Page(2).width() * Page(2).height();
        for (const char* format : {"png", "bmp", "jpg", "pgm", "pbm", "xpm", "xbm", "ico"})
            QTest::newRow(format) << QString("p2.%1").arg(format) << 1 << page2;
        QTest::newRow("ppm") << "p2.ppm" << 1 << page2;
        QTest::newRow("plain pbm") << "plain.pbm" << 1 << 4;
        QTest::newRow("gif") << "four.gif" << 1 << 4;
        QTest::newRow("TIFF of one page") << "p2.tif" << 1 << page2;
        QTest::newRow("TIFF, page 2 of 3") << "three.tif" << 2 << page2;
        QTest::newRow("PDF, page 2 of 3") << "three.pdf" << 2 << page2;
    }
    void aReadStopsAtAPictureLargerThanItWants() {
        QFETCH(QString, name);
        QFETCH(int, page);
        QFETCH(int, pixels);
        const QString format = QFileInfo(name).suffix();
        if (name == "plain.pbm") {
            WriteBytes(In(name), "P1\n4 1\n1 0 0 0\n");
        } else if (name == "four.gif") {
            // 4 x 1, a palette of four colours, LZW codes clear 0 1 2 3 end.
            WriteBytes(In(name), QByteArray::fromHex("47494638396104000100810000000000ffffff010203c864322c0000000004000100000203443405003b"));
        } else if (name == "three.pdf") {
            QProcess python;  // img2pdf wraps the PNGs as they are
            python.start("/usr/bin/python3", {"-c", "import sys, img2pdf; open(sys.argv[1], 'wb').write(img2pdf.convert(sys.argv[2:]))",
                                              In(name), In("p1.png"), In("p2.png"), In("p3.png")});
            QVERIFY(python.waitForFinished(120000));
            QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        } else if (format != "tif" && name != "p2.ppm") {
            QVERIFY(Page(2).save(In(name), format.toLatin1().constData()));
        }
        const TWalked walked = WalkAll(In(name));
        QCOMPARE(walked.error, QString());
        QVERIFY(walked.pages.size() >= page);
        const TPageOfFile wanted = walked.pages[page - 1];

        TWorkProgress fewer;
        fewer.StopAbovePixels(static_cast<std::uint64_t>(pixels) - 1);
        QVERIFY_THROWS_EXCEPTION(TCancelled, ReadPage(In(name), wanted, &fewer));
        QCOMPARE(fewer.Total(), std::uint64_t{0});  // not a row decoded
        QCOMPARE(fewer.Done(), std::uint64_t{0});

        TWorkProgress exactly;
        exactly.StopAbovePixels(static_cast<std::uint64_t>(pixels));
        const TPixelSurface read = ReadPage(In(name), wanted, &exactly);
        QCOMPARE(read.Width() * read.Height(), pixels);
    }

    // Pages of one file read on several threads at once, each by itself.
    void pagesReadOnSeveralThreadsAtOnce() {
        const TWalked walked = WalkAll(In("three.tif"));
        QCOMPARE(walked.pages.size(), 3);
        std::vector<int> widths(30);
        {
            std::vector<std::jthread> threads;
            for (std::size_t t = 0; t < 3; ++t)
                threads.emplace_back([&, t] {
                    for (std::size_t r = t; r < widths.size(); r += 3)
                        widths[r] = ReadPage(In("three.tif"), walked.pages[static_cast<qsizetype>(r % 3)]).Width();
                });
        }
        for (std::size_t r = 0; r < widths.size(); ++r) QCOMPARE(widths[r], static_cast<int>(r % 3) + 11);
    }

private:
    QString In(const QString& name) const { return dir_.filePath(name); }

    void Run(const QStringList& command) { QVERIFY(RunTool(dir_.path(), command.first(), command.mid(1))); }

    QTemporaryDir dir_;
};

QTEST_MAIN(PicturePagesTest)
#include "picture_pages_test.moc"
