// PDF scans as other programs write them, made in the test: img2pdf wraps
// the test's PNG and JPEG pages without re-encoding them, and pikepdf turns
// pages, draws text and several pictures, changes a picture's compression
// and encrypts. Each page read is checked pixel for pixel against the
// picture it was made from (a JPEG against the same JPEG read directly);
// each page that is not one scanned picture is refused with its number and
// the reason.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <optional>

#include "core/picture/user_error.h"
#include "files/picture_file.h"
#include "files/picture_pages.h"
#include "formats/pdf/pdf_pages.h"
#include "tests/support/reason.h"

namespace {

// Makes the test's PDFs in the folder given from its pages there.
constexpr const char* kMakePdfs = R"PY(
import sys, img2pdf, pikepdf
from PIL import Image
from pikepdf import Name, Array, Dictionary
folder = sys.argv[1]
def at(name): return folder + '/' + name
def save(pdf, name, **options): pdf.save(at(name), **options)
Image.open(at('grey.png')).convert('1').save(at('mono.png'))
open(at('scans.pdf'), 'wb').write(img2pdf.convert([at(n) for n in ['rgb.png', 'grey.png', 'mono.png', 'rgb.jpg', 'grey.jpg']]))

def pages(name, count): return img2pdf.convert([at(name)] * count)
open(at('rgb_pages.pdf'), 'wb').write(pages('rgb.png', 11))
open(at('mono_pages.pdf'), 'wb').write(pages('mono.png', 3))

pdf = pikepdf.open(at('rgb_pages.pdf'))
for page, turn in zip(pdf.pages, [90, 180, 270, -90, 450]): page.Rotate = turn
save(pdf, 'turned.pdf')

pdf = pikepdf.open(at('mono_pages.pdf'))
inverted, mask, inverted_mask = [p.Resources.XObject.Im0 for p in pdf.pages]
inverted.Decode = Array([1, 0])
for picture in (mask, inverted_mask):
    picture.ImageMask = True
    del picture.ColorSpace
inverted_mask.Decode = Array([1, 0])
save(pdf, 'mono_kinds.pdf')

pdf = pikepdf.open(at('rgb_pages.pdf'))
w, h = [float(pdf.pages[0].MediaBox[i]) for i in (2, 3)]
def draw(page, content): page.Contents = pdf.make_stream(content.encode())
whole = f'q {w} 0 0 {h} 0 0 cm /Im0 Do Q'
draw(pdf.pages[1], whole + ' ' + whole)
pdf.pages[2].Resources.Font = Dictionary(F1=Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
draw(pdf.pages[2], whole + ' BT /F1 12 Tf 5 5 Td (scanned) Tj ET')
draw(pdf.pages[3], '')
draw(pdf.pages[4], whole + ' 0 0 10 10 re f')
draw(pdf.pages[5], f'q {w / 2} 0 0 {h / 2} 0 0 cm /Im0 Do Q')
draw(pdf.pages[6], f'q {w} 0 {w / 2} {h} 0 0 cm /Im0 Do Q')
for page, compression in zip(pdf.pages[7:10], ['CCITTFaxDecode', 'JBIG2Decode', 'JPXDecode']):
    page.Resources.XObject.Im0.write(b'\0' * 16, filter=Name(f'/{compression}'))
pdf.pages[10].Resources.XObject.Im0.SMask = pdf.pages[0].Resources.XObject.Im0
save(pdf, 'refused.pdf')

exif = Image.Exif()
exif[0x0112] = 6  # Orientation: turned a quarter clockwise, which img2pdf makes the page's /Rotate
Image.open(at('rgb.png')).save(at('exif.jpg'), quality=90, exif=exif)
open(at('exif.pdf'), 'wb').write(img2pdf.convert([at('exif.jpg')]))

import zlib
pdf = pikepdf.open(at('rgb_pages.pdf'))
pictures = [p.Resources.XObject.Im0 for p in pdf.pages]
samples = bytes(64 * 40 * 3)
def flate(picture, data):
    picture.write(zlib.compress(data), filter=Name.FlateDecode)
    if Name.DecodeParms in picture: del picture.DecodeParms
flate(pictures[1], samples + bytes(64 * 3 * 100000))
flate(pictures[2], samples[:-10])
pictures[3].Width = 100000
pictures[3].Height = 100000
pictures[4].write(b'not Flate at all', filter=Name.FlateDecode)
save(pdf, 'damaged.pdf')
pdf = pikepdf.open(at('rgb_pages.pdf'))
pdf.Root.Pages.Kids.append(pdf.Root.Pages)
save(pdf, 'looping.pdf')

pdf = pikepdf.open(at('scans.pdf'))
save(pdf, 'no_password.pdf', encryption=pikepdf.Encryption(owner='owner', user='', R=4))
save(pdf, 'password.pdf', encryption=pikepdf.Encryption(owner='owner', user='secret', R=4))
)PY";

// Makes the test's PDFs of fax, palette, CMYK and deeper samples, from the
// pages in the folder: libtiff's tiffcp and ImageMagick write the TIFFs and
// PNGs, img2pdf wraps them (G4 as it is stored), pikepdf puts a TIFF's G3
// strip in a page and changes colour spaces.
constexpr const char* kMakeKindsPdfs = R"PY(
import sys, subprocess, img2pdf, pikepdf
from PIL import Image, TiffImagePlugin
from pikepdf import Name, Array, Dictionary
folder = sys.argv[1]
def at(name): return folder + '/' + name
def run(*command): subprocess.run(command, check=True, cwd=folder)
def wrap(name, pictures): open(at(name), 'wb').write(img2pdf.convert([at(n) for n in pictures]))

# Fax: black is 1 (MinIsWhite, ImageMagick's) and 0 (MinIsBlack, Pillow's 1-bit TIFF through tiffcp).
Image.open(at('mono.png')).save(at('mono.tif'))
run('tiffcp', '-c', 'g4', 'mono.tif', 'g4_black_is_0.tif')
run('convert', 'mono.png', '-compress', 'Group4', 'g4_black_is_1.tif')
run('tiffcp', '-c', 'g3:1d', 'mono.tif', 'g3_1d.tif')
run('tiffcp', '-c', 'g3:2d:fill', 'mono.tif', 'g3_2d.tif')
wrap('fax.pdf', ['g4_black_is_0.tif', 'g4_black_is_1.tif', 'g4_black_is_1.tif', 'g4_black_is_1.tif', 'g4_black_is_1.tif'])
pdf = pikepdf.open(at('fax.pdf'))
def strip(name):
    tiff = Image.open(at(name))
    offset, count = tiff.tag_v2[TiffImagePlugin.STRIPOFFSETS][0], tiff.tag_v2[TiffImagePlugin.STRIPBYTECOUNTS][0]
    return open(at(name), 'rb').read()[offset:offset + count]
for page, name, k, aligned in [(pdf.pages[2], 'g3_1d.tif', 0, False), (pdf.pages[3], 'g3_2d.tif', 1, True)]:
    picture = page.Resources.XObject.Im0
    picture.write(strip(name), filter=Name.CCITTFaxDecode,
                  decode_parms=Dictionary(K=k, Columns=64, Rows=40, EndOfLine=True, EncodedByteAlign=aligned,
                                              BlackIs1=True))  # tiffcp kept Pillow's MinIsBlack
pdf.pages[4].Resources.XObject.Im0.Decode = Array([1, 0])
pdf.save(at('fax_kinds.pdf'))

# Palettes of 2, 4 and 8 bits; grey of 2 and 4 bits; 16-bit RGB and grey.
page = Image.open(at('rgb.png'))
page.quantize(4).save(at('palette2.png'), bits=2)
page.quantize(16).save(at('palette4.png'), bits=4)
page.quantize(200).save(at('palette8.png'))
run('convert', 'grey.png', '-depth', '2', 'grey2.png')
run('convert', 'grey.png', '-depth', '4', 'grey4.png')
run('convert', 'rgb.png', '-depth', '16', 'rgb16.png')
run('convert', 'grey.png', '-depth', '16', 'grey16.png')
samples = ['palette2.png', 'palette4.png', 'palette8.png', 'grey2.png', 'grey4.png', 'rgb16.png', 'grey16.png']
wrap('samples.pdf', samples)

# CMYK: a JPEG as ImageMagick writes it (Adobe's, inverted), and Flate
# samples, as DeviceCMYK and as ICCBased of 4 components.
run('convert', 'rgb.png', '-colorspace', 'CMYK', 'cmyk.jpg')
run('convert', 'rgb.png', '-colorspace', 'CMYK', '-compress', 'Zip', 'cmyk.tif')
wrap('cmyk.pdf', ['cmyk.jpg', 'cmyk.tif', 'cmyk.tif', 'cmyk.jpg'])
pdf = pikepdf.open(at('cmyk.pdf'))
profile = pdf.make_stream(b'not read: the component count is', N=4)
pdf.pages[2].Resources.XObject.Im0.ColorSpace = Array([Name.ICCBased, profile])
del pdf.pages[3].Resources.XObject.Im0.Decode  # the JPEG's samples taken as they are
pdf.save(at('cmyk_kinds.pdf'))
)PY";

// Placements of a picture on its page, each [a b c d] of its matrix as signs
// (the picture's width and height in points put in) and the page's /Rotate.
constexpr int kPlacements[][5] = {{1, 0, 0, 1, 0},  {-1, 0, 0, 1, 0}, {-1, 0, 0, -1, 0}, {1, 0, 0, -1, 0},
                                  {0, 1, -1, 0, 0}, {0, -1, 1, 0, 0}, {0, -1, -1, 0, 0}, {0, 1, 1, 0, 0},
                                  {0, 1, -1, 0, 90}, {-1, 0, 0, 1, 270}, {0, -1, 1, 0, 180}};

// Makes the test's PDFs of pictures placed on their page by their own
// matrix (given as the test's table), and of pages made of bands of one scan.
constexpr const char* kMakePlacedPdfs = R"PY(
import sys, json, zlib, img2pdf, pikepdf
from PIL import Image
from pikepdf import Name, Array, Dictionary
folder = sys.argv[1]
def at(name): return folder + '/' + name
placements = json.loads(sys.argv[2])
open(at('placed.pdf'), 'wb').write(img2pdf.convert([at('rgb.png')] * len(placements)))
pdf = pikepdf.open(at('placed.pdf'))
w, h = [float(pdf.pages[0].MediaBox[i]) for i in (2, 3)]
for page, (a, b, c, d, turn) in zip(pdf.pages, placements):
    m = [a * w, b * w, c * h, d * h]
    e, f = -min(0, m[0]) - min(0, m[2]), -min(0, m[1]) - min(0, m[3])
    page.MediaBox = Array([0, 0, abs(m[0]) + abs(m[2]), abs(m[1]) + abs(m[3])])
    page.Contents = pdf.make_stream(('q %f %f %f %f %f %f cm /Im0 Do Q' % (*m, e, f)).encode())
    if turn: page.Rotate = turn
pdf.save(at('placed_kinds.pdf'))

# Bands of 10, 10 and 20 rows of rgb.png, drawn bottom first, a point a pixel.
scan = Image.open(at('rgb.png')).convert('RGB')
def band(top, rows, mode='RGB', width=64):
    part = scan.crop((0, top, width, top + rows)).convert(mode)
    return pdf.make_stream(zlib.compress(part.tobytes()), Type=Name.XObject, Subtype=Name.Image, Width=width,
                           Height=rows, BitsPerComponent=8, Filter=Name.FlateDecode,
                           ColorSpace=Name.DeviceRGB if mode == 'RGB' else Name.DeviceGray)
pdf = pikepdf.new()
def page(bands, gap=0):
    content = ''
    for name, top, rows, _ in reversed(bands):
        bottom = 40 - top - rows - (gap if name == '/B1' else 0)
        content += 'q 64 0 0 %d 0 %d cm %s Do Q ' % (rows, bottom, name)
    pdf.add_blank_page(page_size=(64, 40))
    pdf.pages[-1].Resources = Dictionary(XObject=Dictionary({name: picture for name, _, _, picture in bands}))
    pdf.pages[-1].Contents = pdf.make_stream(content.encode())
tops = [(0, 10), (10, 10), (20, 20)]
page([('/B%d' % i, t, r, band(t, r)) for i, (t, r) in enumerate(tops)])
page([('/B%d' % i, t, r, band(t, r)) for i, (t, r) in enumerate(tops)], gap=5)
page([('/B%d' % i, t, r, band(t, r, width=32 if i == 1 else 64)) for i, (t, r) in enumerate(tops)])
page([('/B%d' % i, t, r, band(t, r, mode='L' if i == 2 else 'RGB')) for i, (t, r) in enumerate(tops)])
pdf.save(at('bands.pdf'))
)PY";

// Makes a PDF of 100,000 pages of 8 x 8 pixels, each row half white, half
// black, in a tree of 100 nodes of 1,000 pages, its objects in object streams.
constexpr const char* kMakeManyPages = R"PY(
import sys, zlib, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
picture = pdf.make_stream(zlib.compress(bytes([0xF0] * 8)), Type=Name.XObject, Subtype=Name.Image, Width=8, Height=8,
                          BitsPerComponent=1, ColorSpace=Name.DeviceGray, Filter=Name.FlateDecode)
content = pdf.make_stream(b'q 8 0 0 8 0 0 cm /Im0 Do Q')
resources = pdf.make_indirect(Dictionary(XObject=Dictionary(Im0=picture)))
root = pdf.Root.Pages
nodes = []
for n in range(100):
    node = pdf.make_indirect(Dictionary(Type=Name.Pages, Parent=root, Count=1000))
    node.Kids = Array([pdf.make_indirect(Dictionary(Type=Name.Page, Parent=node, MediaBox=Array([0, 0, 8, 8]),
                                                    Resources=resources, Contents=content)) for _ in range(1000)])
    nodes.append(node)
root.Kids = Array(nodes)
root.Count = 100000
pdf.save(sys.argv[1], object_stream_mode=pikepdf.ObjectStreamMode.generate)
)PY";

// A white page of 64 x 40 with black 10 x 10 squares, a grey band and a
// colour band, so that a page read shows channels, rows and columns apart.
QImage DrawPage() {
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const QPoint corner : {QPoint(5, 5), QPoint(30, 20), QPoint(50, 2)})
        for (int dy = 0; dy < 10; ++dy)
            for (int dx = 0; dx < 10; ++dx) image.setPixel(corner.x() + dx, corner.y() + dy, qRgb(0, 0, 0));
    for (int x = 0; x < 64; ++x) image.setPixel(x, 35, qRgb(x * 4, 255 - x * 4, 90));
    for (int x = 0; x < 64; ++x) image.setPixel(x, 37, qRgb(x * 3, x * 3, x * 3));
    return image;
}

QImage AsImage(const TPixelSurface& surface) {
    QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) {
            const ColourValue c = surface.Pixel(x, y);
            image.setPixel(x, y, qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF));
        }
    return image;
}

QImage Inverted(QImage image) {
    image.invertPixels();
    return image;
}

// Page number of pdf, found as a walk finds it.
TPageOfFile Find(const QString& pdf, int number) {
    TPicturePageWalk walk(pdf);
    while (const std::optional<TPageOfFile> page = walk.Next())
        if (page->number == number) return *page;
    throw TUserError("no such page");
}

QImage Page(const QString& pdf, int page) { return AsImage(ReadPage(pdf, Find(pdf, page))); }

}  // namespace

class TPdfPagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString At(const QString& name) const { return dir_.filePath(name); }
    QImage Picture(const QString& name) const { return AsImage(ReadPicture(At(name))); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const QImage page = DrawPage();
        QVERIFY(page.save(At("rgb.png")));
        QVERIFY(page.convertToFormat(QImage::Format_Grayscale8).save(At("grey.png")));
        QVERIFY(page.save(At("rgb.jpg"), nullptr, 90));
        QVERIFY(page.convertToFormat(QImage::Format_Grayscale8).save(At("grey.jpg"), nullptr, 90));
        // Debian's Python, which img2pdf and pikepdf are packaged for.
        QProcess python;
        python.start("/usr/bin/python3", {"-c", kMakePdfs, dir_.path()});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QStringList placements;
        for (const auto& p : kPlacements) placements << QString("[%1,%2,%3,%4,%5]").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]).arg(p[4]);
        python.start("/usr/bin/python3", {"-c", kMakePlacedPdfs, dir_.path(), "[" + placements.join(',') + "]"});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        python.start("/usr/bin/python3", {"-c", kMakeKindsPdfs, dir_.path()});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    }

    // Every page of an img2pdf scan, walked in order, reads exactly as the
    // picture it was made from.
    void img2pdfPagesAreTheirPictures() {
        const QString pdf = At("scans.pdf");
        QList<int> numbers;
        TPicturePageWalk walk(pdf);
        while (const std::optional<TPageOfFile> page = walk.Next()) {
            QVERIFY(page->ofSeveral && page->ofDocument);
            numbers << page->number;
        }
        QCOMPARE(numbers, QList<int>({1, 2, 3, 4, 5}));
        const char* sources[] = {"rgb.png", "grey.png", "mono.png", "rgb.jpg", "grey.jpg"};
        for (int k = 1; k <= 5; ++k) {
            const QImage read = Page(pdf, k), source = Picture(sources[k - 1]);
            QVERIFY2(read == source, sources[k - 1]);
        }
        QVERIFY(Picture("mono.png") != Picture("grey.png"));  // the 1-bit page is a page of its own
        // A PDF named as a picture reads as its first page.
        QCOMPARE(Picture("scans.pdf"), Picture("rgb.png"));
    }

    void pagesStandAsTheyAreShown_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("degrees");
        QTest::newRow("/Rotate 90") << 1 << 90;
        QTest::newRow("/Rotate 180") << 2 << 180;
        QTest::newRow("/Rotate 270") << 3 << 270;
        QTest::newRow("/Rotate -90") << 4 << 270;
        QTest::newRow("/Rotate 450") << 5 << 90;
        QTest::newRow("no /Rotate") << 6 << 0;
    }
    void pagesStandAsTheyAreShown() {
        QFETCH(int, page);
        QFETCH(int, degrees);
        QCOMPARE(Page(At("turned.pdf"), page), Picture("rgb.png").transformed(QTransform().rotate(degrees)));
    }

    // A picture placed by its own matrix in quarter turns, mirrored or not,
    // and the page's /Rotate after it, stands as a viewer shows the page:
    // each pixel where the matrix, the page's y upwards and the screen's
    // downwards, puts it.
    void picturesStandAsTheirMatrixPlacesThem_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QTransform>("shown");
        int page = 0;
        for (const auto& [a, b, c, d, turn] : kPlacements)
            QTest::addRow("[%d %d %d %d], /Rotate %d", a, b, c, d, turn)
                << ++page << QTransform(a, -b, -c, d, 0, 0) * QTransform().rotate(turn);
    }
    void picturesStandAsTheirMatrixPlacesThem() {
        QFETCH(int, page);
        QFETCH(QTransform, shown);
        QCOMPARE(Page(At("placed_kinds.pdf"), page), Picture("rgb.png").transformed(shown).convertToFormat(QImage::Format_RGB32));
    }

    // A page of bands of one scan (drawn in any order) is the scan; bands
    // that do not stack exactly, of other widths or colour spaces, are not.
    void bandsOfOneScanAreOnePage() {
        const QString pdf = At("bands.pdf");
        QCOMPARE(Page(pdf, 1), Picture("rgb.png"));
        for (int page : {2, 3, 4})
            QCOMPARE(Reason([&] { Page(pdf, page); }),
                     QString("page %1: the page is not one scanned picture: it has several pictures that are not bands of one scan").arg(page));
    }

    // A JPEG's EXIF orientation is the page's to apply, not the JPEG's:
    // the page turns once, as the JPEG file alone does.
    void aJpegPageTurnsOnce() {
        const QImage page = Page(At("exif.pdf"), 1);
        QCOMPARE(page.size(), QSize(40, 64));
        QCOMPARE(page, Picture("exif.jpg"));
    }

    // 1-bit pages as grey, inverted by /Decode, and as stencil masks.
    void oneBitPages() {
        const QImage mono = Picture("mono.png");
        QCOMPARE(Page(At("mono_kinds.pdf"), 1), Inverted(mono));
        QCOMPARE(Page(At("mono_kinds.pdf"), 2), mono);
        QCOMPARE(Page(At("mono_kinds.pdf"), 3), Inverted(mono));
    }

    // Fax pages, decoded by libtiff's fax decoder, read exactly as the TIFF
    // page they came from: G4 whose black is 0 and whose black is 1
    // (/BlackIs1), G3 of one and two dimensions (byte-aligned rows), and
    // /Decode [1 0].
    void faxPagesAreTheirTiffs_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("tiff");
        QTest::addColumn<bool>("inverted");
        QTest::newRow("G4, black 0") << 1 << "g4_black_is_0.tif" << false;
        QTest::newRow("G4, /BlackIs1") << 2 << "g4_black_is_1.tif" << false;
        QTest::newRow("G3 1-D") << 3 << "g3_1d.tif" << false;
        QTest::newRow("G3 2-D, byte-aligned") << 4 << "g3_2d.tif" << false;
        QTest::newRow("G4, /Decode [1 0]") << 5 << "g4_black_is_1.tif" << true;
    }
    void faxPagesAreTheirTiffs() {
        QFETCH(int, page);
        QFETCH(QString, tiff);
        QFETCH(bool, inverted);
        const QImage source = Picture(tiff);
        QCOMPARE(source, Picture("mono.tif"));  // the tools kept the page
        QCOMPARE(Page(At("fax_kinds.pdf"), page), inverted ? Inverted(source) : source);
        QCOMPARE(Page(At("fax.pdf"), 1), Page(At("fax.pdf"), 2));
    }

    // Palettes, grey of fewer bits, 16-bit samples and CMYK read as the
    // files they came from, which the program reads itself.
    void colourKindsAreTheirPictures_data() {
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("source");
        const char* samples[] = {"palette2.png", "palette4.png", "palette8.png", "grey2.png", "grey4.png", "rgb16.png", "grey16.png"};
        for (int k = 0; k < 7; ++k) QTest::newRow(samples[k]) << "samples.pdf" << k + 1 << samples[k];
        QTest::newRow("CMYK JPEG, Adobe's inverted") << "cmyk_kinds.pdf" << 1 << "cmyk.jpg";
        QTest::newRow("CMYK Flate") << "cmyk_kinds.pdf" << 2 << "cmyk.tif";
        QTest::newRow("ICCBased of 4, Flate") << "cmyk_kinds.pdf" << 3 << "cmyk.tif";
    }
    void colourKindsAreTheirPictures() {
        QFETCH(QString, pdf);
        QFETCH(int, page);
        QFETCH(QString, source);
        QCOMPARE(Page(At(pdf), page), Picture(source));
    }

    // A CMYK JPEG whose /Decode does not say it is inverted is read as its
    // samples are stored, as PDF says: Adobe's white (every sample 255)
    // reads as full ink, black.
    void aCmykJpegWithoutDecodeIsReadAsStored() {
        QCOMPARE(Page(At("cmyk_kinds.pdf"), 1).pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(Page(At("cmyk_kinds.pdf"), 4).pixel(0, 0), qRgb(0, 0, 0));
    }

    void pagesNotOneScannedPictureAreRefused_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("reason");
        QTest::newRow("two pictures") << 2 << "page 2: the page is not one scanned picture: it has several pictures that are not bands of one scan";
        QTest::newRow("text") << 3 << "page 3: the page is not one scanned picture: it has text";
        QTest::newRow("nothing") << 4 << "page 4: the page is not one scanned picture: it has no picture";
        QTest::newRow("a drawing") << 5 << "page 5: the page is not one scanned picture: it has drawings";
        QTest::newRow("a small picture") << 6 << "page 6: the page is not one scanned picture: its picture does not cover the page";
        QTest::newRow("slanted") << 7 << "page 7: the page's picture is turned on the page by other than quarter turns, which is not read";
        QTest::newRow("CCITT in colours") << 8 << "page 8: the page's picture is CCITT-compressed in colours, which is not read";
        QTest::newRow("JBIG2") << 9 << "page 9: JBIG2-compressed page pictures are not read";
        QTest::newRow("JPEG 2000") << 10 << "page 10: JPEG 2000 page pictures are not read";
        QTest::newRow("transparency") << 11 << "page 11: the page's picture has transparency, which is not read yet";
    }
    void pagesNotOneScannedPictureAreRefused() {
        QFETCH(int, page);
        QFETCH(QString, reason);
        const QString pdf = At("refused.pdf");
        QCOMPARE(Reason([&] { Page(pdf, page); }), reason);
        try {
            Page(pdf, page);
        } catch (const TPageError& e) {
            QCOMPARE(e.Page(), page);
        }
        QCOMPARE(Page(pdf, 1), Picture("rgb.png"));  // the scanned page among them still reads
    }

    // Damage is refused with its page, each decoded stream bounded by the
    // picture's size (a Flate bomb stops there), the size checked before
    // anything is allocated; a page tree that loops is refused whole.
    void damageIsRefused_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("reason");
        QTest::newRow("more rows than its height") << 2 << "page 2: the page's picture holds more data than its size";
        QTest::newRow("fewer") << 3 << "page 3: the picture's data ends early";
        QTest::newRow("too large") << 4 << "page 4: 100000 x 100000 is more than the largest picture, 100000000 pixels";
        QTest::newRow("not Flate") << 5 << "page 5: the page's picture's data is damaged";
    }
    void damageIsRefused() {
        QFETCH(int, page);
        QFETCH(QString, reason);
        QCOMPARE(Reason([&] { Page(At("damaged.pdf"), page); }), reason);
        QCOMPARE(Page(At("damaged.pdf"), 1), Picture("rgb.png"));
    }
    // The walk hands out the pages before the loop, then says so, and ends.
    void aPageTreeThatLoopsIsRefused() {
        TPicturePageWalk walk(At("looping.pdf"));
        int pages = 0;
        QCOMPARE(Reason([&] {
                     while (walk.Next()) ++pages;
                 }),
                 "its pages loop");
        QCOMPARE(pages, 11);
        QVERIFY(!walk.Next());
    }

    // 100,000 pages are walked once, a node at a time, and a page is read
    // where the walk found it: reading one reads its own node and its
    // parents', never the tree again.
    void aHundredThousandPagesAreWalkedOnce() {
        const QString pdf = At("many.pdf");
        QProcess python;
        python.start("/usr/bin/python3", {"-c", kMakeManyPages, pdf});
        QVERIFY(python.waitForFinished(-1));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QImage half(8, 8, QImage::Format_RGB32);
        half.fill(Qt::white);
        for (int y = 0; y < 8; ++y)
            for (int x = 4; x < 8; ++x) half.setPixel(x, y, qRgb(0, 0, 0));

        const std::uint64_t before = PdfPageTreeNodesRead();
        TPicturePageWalk walk(pdf);
        QList<TPageOfFile> kept;
        int pages = 0;
        while (const std::optional<TPageOfFile> page = walk.Next()) {
            ++pages;
            if (page->number == 1 || page->number == 50'000 || page->number == 100'000) kept << *page;
        }
        QCOMPARE(pages, 100'000);
        const std::uint64_t walked = PdfPageTreeNodesRead() - before;
        QVERIFY2(walked <= 100'000 + 100 + 1, qPrintable(QString::number(walked)));  // each page, node and the root once
        for (const TPageOfFile& page : kept) QCOMPARE(AsImage(ReadPage(pdf, page)), half);
        const std::uint64_t read = PdfPageTreeNodesRead() - before - walked;
        QVERIFY2(read <= 3 * 3, qPrintable(QString::number(read)));  // a page, its node, the root
    }

    void encryptedPdfs() {
        QCOMPARE(Page(At("no_password.pdf"), 2), Picture("grey.png"));
        QCOMPARE(Reason([&] { TPicturePageWalk walk(At("password.pdf")); }), "it needs a password");
        QCOMPARE(Reason([&] { ReadPicture(At("password.pdf")); }), "it needs a password");
    }
};

QTEST_MAIN(TPdfPagesTest)
#include "pdf_pages_test.moc"
