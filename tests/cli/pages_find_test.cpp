// --find over documents of several pages, made here by libtiff's own tools
// from pages the test draws: each page searched as its own picture, named
// by page in every output, a damaged page refused with its page while the
// others are searched.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "tests/files/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/tiff_patches.h"
#include "tests/support/tool_run.h"

namespace {

using TRun = TProgramRun;

// A page's black 10 x 10 squares, by their top left corners.
using TSquares = QList<QPoint>;

// Page k's squares (from 1): a different set on each page, some pages
// without any.
TSquares SquaresOfPage(int k) {
    switch (k % 4) {
    case 1: return {{5, 5}};
    case 2: return {{20, 10}, {45, 22}};
    case 3: return {};
    default: return {{3, 24}, {30, 3}, {50, 20}};
    }
}

// A white page of 64 x 40 with squares.
QImage DrawPage(const TSquares& squares) {
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const QPoint corner : squares)
        for (int dy = 0; dy < 10; ++dy)
            for (int dx = 0; dx < 10; ++dx) image.setPixel(corner.x() + dx, corner.y() + dy, qRgb(0, 0, 0));
    return image;
}

constexpr quint16 kCompression = 259, kStripOffsets = 273;

}  // namespace

class PagesFindTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir_.isValid()); }

    // Every compression of every kind of page gives exactly the squares
    // the same page gives as a PNG, page by page, in page order.
    void eachPageFindsWhatItsPngFinds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("compression");
        for (const char* kind : {"bilevel", "grey", "rgb"})
            for (const char* compression : {"none", "packbits", "lzw", "zip", "g4", "jpeg"}) {
                const bool bilevel = QString(kind) == "bilevel";
                if (bilevel && QString(compression) == "jpeg") continue;  // JPEG is never bilevel
                if (!bilevel && QString(compression) == "g4") continue;   // Group 4 is only bilevel
                QTest::addRow("%s %s", kind, compression) << kind << compression;
            }
        QTest::newRow("bilevel g3") << "bilevel" << "g3";
    }
    void eachPageFindsWhatItsPngFinds() {
        QFETCH(QString, kind);
        QFETCH(QString, compression);
        constexpr int kPages = 4;
        // JPEG is lossy: black is what stays darker than middle grey, for
        // the PNG and the TIFF alike.
        const QStringList find = compression == "jpeg" ? QStringList{"--find", "--black-below", "128"} : QStringList{"--find"};
        QStringList pages;
        QByteArray expected;
        for (int k = 1; k <= kPages; ++k) {
            const QImage page = DrawPage(SquaresOfPage(k));
            const QString png = QString("p%1.png").arg(k);
            QVERIFY(page.save(In(png)));
            pages << MakeTiff(page, kind, QString("p%1").arg(k));
            const TRun alone = Run(find + QStringList{png});
            QCOMPARE(alone.status, 0);
            for (const QByteArray& line : alone.out.split('\n'))
                if (!line.isEmpty()) expected += QString("doc.tif#page=%1:").arg(k).toUtf8() + line + "\n";
        }
        QVERIFY(!expected.isEmpty());
        Tool(QStringList{"tiffcp", "-c", compression} + pages + QStringList{"doc.tif"});
        const TRun run = Run(find + QStringList{"doc.tif"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, expected);
        QVERIFY2(run.err.contains(": 4 pictures, "), run.err);
    }

    // A document's output in each format, exactly; a file of one page as
    // it always was, with no page in its name.
    void threePagesInEachFormat_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("plain") << QStringList{"--find", "doc.tif"}
                               << QByteArray("doc.tif#page=1:5,5\ndoc.tif#page=2:20,10\ndoc.tif#page=2:45,22\n");
        QTest::newRow("plain, with a file of one page") << QStringList{"--find", "doc.tif", "one.tif"}
                                                        << QByteArray("doc.tif#page=1:5,5\ndoc.tif#page=2:20,10\n"
                                                                      "doc.tif#page=2:45,22\none.tif:3,24\none.tif:30,3\n"
                                                                      "one.tif:50,20\n");
        QTest::newRow("csv") << QStringList{"--find", "--format", "csv", "doc.tif", "one.tif"}
                             << QByteArray("picture,x,y\r\ndoc.tif#page=1,5,5\r\ndoc.tif#page=2,20,10\r\n"
                                           "doc.tif#page=2,45,22\r\none.tif,3,24\r\none.tif,30,3\r\none.tif,50,20\r\n");
        // Every page has its row, the one with no squares too.
        QTest::newRow("summary") << QStringList{"--find", "--format", "summary", "doc.tif", "one.tif"}
                                 << QByteArray("picture,squares,error\r\ndoc.tif#page=1,1,\r\ndoc.tif#page=2,2,\r\n"
                                               "doc.tif#page=3,0,\r\none.tif,3,\r\n");
        QTest::newRow("json") << QStringList{"--find", "--format", "json", "doc.tif", "one.tif"}
                              << QByteArray("{\"picture\":\"doc.tif\",\"page\":1,\"width\":64,\"height\":40,\"squares\":[[5,5]]}\n"
                                            "{\"picture\":\"doc.tif\",\"page\":2,\"width\":64,\"height\":40,\"squares\":[[20,10],[45,22]]}\n"
                                            "{\"picture\":\"doc.tif\",\"page\":3,\"width\":64,\"height\":40,\"squares\":[]}\n"
                                            "{\"picture\":\"one.tif\",\"width\":64,\"height\":40,\"squares\":[[3,24],[30,3],[50,20]]}\n");
        QTest::newRow("a file of one page alone") << QStringList{"--find", "one.tif"} << QByteArray("3,24\n30,3\n50,20\n");
    }
    void threePagesInEachFormat() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);
        MakeDocument("doc.tif", 3);
        MakeTiff(DrawPage(SquaresOfPage(4)), "rgb", "one");
        const TRun run = Run(arguments);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, out);
        if (arguments.size() == 2 && arguments[1] == "one.tif") {
            // One picture: the search's time, no summary, exactly as a PNG gives it.
            QVERIFY(DrawPage(SquaresOfPage(4)).save(In("one.png")));
            const TRun png = Run({"--find", "one.png"});
            QCOMPARE(run.out, png.out);
            QVERIFY2(!run.err.contains("pictures"), run.err);
            QCOMPARE(run.err.count('\n'), 1);
        } else {
            const int pictures = arguments.contains("one.tif") ? 4 : 3;
            QVERIFY2(run.err.startsWith(QString("blacksquares: %1 pictures, ").arg(pictures).toUtf8()), run.err);
        }
    }

    // A file whose own name ends in "#page=" and digits is never read as a
    // page: plain and csv write its '#' as \x23; json keeps the name.
    void aNameLikeAPageIsEscaped() {
        QVERIFY(DrawPage(SquaresOfPage(1)).save(In("scan#page=7"), "PNG"));
        MakeDocument("doc#page=7", 2);
        const QStringList names{"scan#page=7", "doc#page=7"};
        QCOMPARE(Run(QStringList{"--find"} + names).out,
                 QByteArray("scan\\x23page=7:5,5\ndoc\\x23page=7#page=1:5,5\ndoc\\x23page=7#page=2:20,10\n"
                            "doc\\x23page=7#page=2:45,22\n"));
        QCOMPARE(Run(QStringList{"--find", "--format", "csv"} + names).out,
                 QByteArray("picture,x,y\r\nscan\\x23page=7,5,5\r\ndoc\\x23page=7#page=1,5,5\r\n"
                            "doc\\x23page=7#page=2,20,10\r\ndoc\\x23page=7#page=2,45,22\r\n"));
        QCOMPARE(Run(QStringList{"--find", "--format", "summary"} + names).out,
                 QByteArray("picture,squares,error\r\nscan\\x23page=7,1,\r\ndoc\\x23page=7#page=1,1,\r\n"
                            "doc\\x23page=7#page=2,2,\r\n"));
        const TRun json = Run(QStringList{"--find", "--format", "json"} + names);
        QVERIFY2(json.out.startsWith("{\"picture\":\"scan#page=7\",\"width\""), json.out);
        QVERIFY2(json.out.contains("{\"picture\":\"doc#page=7\",\"page\":2,"), json.out);
        // Only such an end is escaped.
        QVERIFY(DrawPage(SquaresOfPage(1)).save(In("a#page=7b.png")));
        QVERIFY(DrawPage(SquaresOfPage(1)).save(In("#page=.png")));
        QCOMPARE(Run({"--find", "a#page=7b.png", "#page=.png"}).out, QByteArray("a#page=7b.png:5,5\n#page=.png:5,5\n"));
    }

    // A damaged document: the pages that can be read are searched, in
    // order, and what cannot is refused with its reason and page, on
    // standard error and in json, and the run fails.
    void aDamagedPageIsRefusedAndTheOthersSearched_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QByteArray>("json");
        const QByteArray page1 = "doc.tif#page=1:5,5\n", page2 = "doc.tif#page=2:20,10\ndoc.tif#page=2:45,22\n";
        const QByteArray page4 = "doc.tif#page=4:3,24\ndoc.tif#page=4:30,3\ndoc.tif#page=4:50,20\n";
        QTest::newRow("a strip past the end") << "strip" << page1 + page2 + page4
                                              << QByteArray("doc.tif#page=3: the picture's data lies past the end of the file\n")
                                              << QByteArray("{\"picture\":\"doc.tif\",\"page\":3,\"error\":\"the picture's data lies past the end of the file\"}");
        QTest::newRow("an unsupported compression") << "compression" << page1 + page2 + page4
                                                    << QByteArray("doc.tif#page=3: compression 34712 is not read\n")
                                                    << QByteArray("{\"picture\":\"doc.tif\",\"page\":3,\"error\":\"compression 34712 is not read\"}");
        QTest::newRow("a looping chain") << "loop" << page1 + page2 + page4
                                         << QByteArray("doc.tif: its pages loop\n")
                                         << QByteArray("{\"picture\":\"doc.tif\",\"error\":\"its pages loop\"}");
        QTest::newRow("a cut file") << "cut" << QByteArray() << QByteArray("doc.tif#page=") << QByteArray("{\"picture\":\"doc.tif\",\"page\":");
    }
    void aDamagedPageIsRefusedAndTheOthersSearched() {
        QFETCH(QString, fault);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, error);
        QFETCH(QByteArray, json);
        MakeDocument("doc.tif", 4);
        QByteArray tiff = FileBytes(In("doc.tif"));
        const QList<quint32> directories = Directories(tiff);
        QCOMPARE(directories.size(), 4);
        QByteArray expectedOut = out;
        if (fault == "strip") SetEntry(tiff, 2, kStripOffsets, 99999999);
        if (fault == "compression") SetEntry(tiff, 2, kCompression, 34712);  // JPEG 2000
        if (fault == "loop") Relink(tiff, 3, directories[0]);
        if (fault == "cut") {
            // Inside the directory that comes last in the file: the pages
            // before it in the chain are searched.
            const int last = static_cast<int>(std::max_element(directories.begin(), directories.end()) - directories.begin());
            QVERIFY(last > 0);
            tiff.truncate(directories[last] + 8);
            const QByteArray all = "doc.tif#page=1:5,5\ndoc.tif#page=2:20,10\ndoc.tif#page=2:45,22\n";
            for (const QByteArray& line : all.split('\n'))
                if (!line.isEmpty() && line.mid(13, 1).toInt() <= last) expectedOut += line + "\n";
            error += QByteArray::number(last + 1) + ": the file ends inside its directory\n";
            json += QByteArray::number(last + 1) + ",\"error\":\"the file ends inside its directory\"}";
        }
        WriteBytes(In("doc.tif"), tiff);
        for (const QString jobs : {"1", "2"}) {
            const TRun run = Run({"--find", "--jobs", jobs, "doc.tif"});
            QCOMPARE(run.status, 1);
            QCOMPARE(run.out, expectedOut);
            QVERIFY2(run.err.startsWith("blacksquares: " + error), run.err);
            QVERIFY2(run.err.contains(" 1 failed"), run.err);
        }
        const TRun run = Run({"--find", "--format", "json", "doc.tif"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains(json), run.out);
    }

    // Pages are spread over the jobs, and the output stays in page order,
    // the same whatever the jobs.
    void jobsGiveTheSameOutput() {
        MakeDocument("doc.tif", 24);
        for (const QString format : {"plain", "json"}) {
            const TRun one = Run({"--find", "--format", format, "--jobs", "1", "doc.tif"});
            const TRun two = Run({"--find", "--format", format, "--jobs", "2", "doc.tif"});
            QCOMPARE(one.status, 0);
            QCOMPARE(two.status, 0);
            QVERIFY(!one.out.isEmpty());
            QCOMPARE(two.out, one.out);
        }
    }

    // One marked page a page, NAME-pageN.png, never taking the place of
    // what is there.
    void eachPageIsMarked() {
        MakeDocument("doc.tif", 3);
        MakeTiff(DrawPage(SquaresOfPage(4)), "rgb", "one");
        QVERIFY(QDir(dir_.path()).mkdir("marked"));
        WriteBytes(In("marked/doc-page2.png"), "someone else's");
        const TRun run = Run({"--find", "--marked", "marked", "doc.tif", "one.tif"});
        QCOMPARE(run.status, 0);
        QStringList written = QDir(In("marked")).entryList(QDir::Files, QDir::Name);
        QCOMPARE(written, QStringList({"doc-page1.png", "doc-page2-2.png", "doc-page2.png", "doc-page3.png", "one.png"}));
        QCOMPARE(FileBytes(In("marked/doc-page2.png")), QByteArray("someone else's"));
        QVERIFY2(run.err.contains("blacksquares: doc.tif#page=2: marked page written as marked/doc-page2-2.png, "
                                  "marked/doc-page2.png being there already\n"),
                 run.err);
        // Each marked page is its own page, outlined.
        QCOMPARE(QImage(In("marked/doc-page1.png")).size(), QSize(64, 40));
        QVERIFY(QImage(In("marked/doc-page1.png")) != QImage(In("marked/doc-page2-2.png")));
    }

    // A PDF scan (img2pdf over the pages as PNGs) gives each page's squares
    // as the PNG does, named by page; a page of text among them (pikepdf)
    // is refused with its page and reason, and the run fails.
    void pdfScanPagesFindWhatTheirPngsFind() {
        QByteArray expected;
        QStringList pngs;
        for (int k = 1; k <= 4; ++k) {
            const QString png = QString("p%1.png").arg(k);
            QVERIFY(DrawPage(SquaresOfPage(k)).save(In(png)));
            pngs << png;
            const TRun alone = Run({"--find", png});
            QCOMPARE(alone.status, 0);
            for (const QByteArray& line : alone.out.split('\n'))
                if (!line.isEmpty()) expected += QString("scan.pdf#page=%1:").arg(k).toUtf8() + line + "\n";
        }
        // Debian's Python, which img2pdf and pikepdf are packaged for.
        Tool({"/usr/bin/python3", "-c",
              "import sys, img2pdf, pikepdf\n"
              "open('scan.pdf', 'wb').write(img2pdf.convert(sys.argv[1:]))\n"
              "pdf = pikepdf.open('scan.pdf')\n"
              "pdf.pages[2].Contents = pdf.make_stream(pdf.pages[2].Contents.read_bytes() + b' BT (a form) Tj ET')\n"
              "pdf.save('text.pdf')\n",
              pngs[0], pngs[1], pngs[2], pngs[3]});
        const TRun run = Run({"--find", "scan.pdf"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, expected);
        QVERIFY2(run.err.startsWith("blacksquares: 4 pictures, "), run.err);

        QByteArray withoutPage3;
        for (const QByteArray& line : expected.split('\n'))
            if (!line.isEmpty() && !line.startsWith("scan.pdf#page=3:")) withoutPage3 += line.mid(4).prepend("text") + "\n";
        const TRun text = Run({"--find", "text.pdf"});
        QCOMPARE(text.status, 1);
        QCOMPARE(text.out, withoutPage3);
        QVERIFY2(text.err.startsWith("blacksquares: text.pdf#page=3: the page is not one scanned picture: it has text\n"), text.err);
        const TRun json = Run({"--find", "--format", "json", "text.pdf"});
        QVERIFY2(json.out.contains("{\"picture\":\"text.pdf\",\"page\":3,\"error\":\"the page is not one scanned picture: it has text\"}"),
                 json.out);
    }

private:
    QString In(const QString& name) const { return dir_.filePath(name); }

    void Tool(const QStringList& command) { QVERIFY(RunTool(dir_.path(), command.first(), command.mid(1))); }

    // page as a TIFF of one page of kind (bilevel, grey or rgb), made by
    // ppm2tiff (tiff2bw for grey) from a Netpbm file; gives its name.
    QString MakeTiff(const QImage& page, const QString& kind, const QString& base) {
        const QString tif = base + ".tif";
        if (kind == "bilevel") {
            page.convertToFormat(QImage::Format_Mono).save(In(base + ".pbm"), "PBM");
            Tool({"ppm2tiff", base + ".pbm", tif});
        } else {
            page.save(In(base + ".ppm"), "PPM");
            Tool({"ppm2tiff", base + ".ppm", kind == "grey" ? base + "-rgb.tif" : tif});
            if (kind == "grey") Tool({"tiff2bw", base + "-rgb.tif", tif});
        }
        return tif;
    }

    // A document of pages RGB pages, page k with SquaresOfPage(k).
    void MakeDocument(const QString& name, int pages) {
        QStringList files;
        for (int k = 1; k <= pages; ++k) files << MakeTiff(DrawPage(SquaresOfPage(k)), "rgb", QString("page%1").arg(k));
        Tool(QStringList{"tiffcp"} + files + QStringList{name});
    }

    TRun Run(const QStringList& arguments) {
        const TRun run = RunProgram(BLACKSQUARES_PROGRAM, arguments, {.folder = dir_.path(), .input = {}, .setUp = {}, .display = false, .started = {}});
        TellIfAbnormal(arguments, run);
        return run;
    }

    QTemporaryDir dir_;
};

QTEST_MAIN(PagesFindTest)
#include "pages_find_test.moc"
