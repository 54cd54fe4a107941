#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "core/picture/black_below.h"
#include "core/picture/user_error.h"
#include "files/picture_file.h"
#include "files/picture_writer.h"
#include "formats/bitmap/bitmap_codec.h"
#include "tests/files/file_bytes.h"
#include "tests/support/png_chunks.h"
#include "tests/support/reason.h"

namespace {

// A 4 x 1 picture's pixels, left to right, as the program sees them.
QList<ColourValue> Row(const TPixelSurface& picture) {
    QList<ColourValue> row;
    for (int x = 0; x < picture.Width(); ++x) row << picture.Pixel(x, 0);
    return row;
}

// The CRC-32 that PNG chunks end with.
quint32 Crc32(const QByteArray& bytes) { return PngCrc({reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())}); }

QByteArray PngBytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

QByteArray BigEndian32(quint32 n) {
    QByteArray bytes(4, '\0');
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>(n >> (24 - 8 * k));
    return bytes;
}

// A PNG chunk: length, type, data and the CRC of type and data.
QByteArray Chunk(const QByteArray& type, const QByteArray& data) {
    std::vector<std::uint8_t> chunk;
    AppendPngChunk(chunk, type.toStdString(), std::vector<std::uint8_t>(data.begin(), data.end()));
    return QByteArray(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(chunk.size()));
}

// A whole black PNG of this size, one bit a pixel: a 100-megapixel one is
// some 12 KB, made in a moment.
QByteArray BlackPng(QSize size) {
    const QByteArray row = QByteArray(1 + (size.width() + 7) / 8, '\0');  // filter byte 0, then the pixels
    const QByteArray zlib = qCompress(row.repeated(size.height()), 9).mid(4);  // less Qt's length prefix
    const QByteArray header = BigEndian32(static_cast<quint32>(size.width())) +
                              BigEndian32(static_cast<quint32>(size.height())) + QByteArray::fromHex("0100000000");
    return QByteArray::fromHex("89504e470d0a1a0a") + Chunk("IHDR", header) + Chunk("IDAT", zlib) + Chunk("IEND", {});
}

// A black bitmap of this size; the file is sparse, its pixels all zeros.
void WriteBlackBitmap(const QString& path, QSize size) {
    const std::vector<std::uint8_t> one = EncodeBitmap(TPixelSurface(1, 1));
    QByteArray header(reinterpret_cast<const char*>(one.data()), 54);
    const qint64 rowBytes = (3 * static_cast<qint64>(size.width()) + 3) / 4 * 4;
    const qint64 fileBytes = 54 + rowBytes * size.height();
    auto put32 = [&header](int at, qint64 n) {
        for (int k = 0; k < 4; ++k) header[at + k] = static_cast<char>(n >> (8 * k));
    };
    put32(2, fileBytes);
    put32(18, size.width());
    put32(22, size.height());
    put32(34, fileBytes - 54);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(header), qint64(54));
    QVERIFY(file.resize(fileBytes));
}

// A picture of noise with a black square in it: what a damaged file would
// hide or invent.
QImage Noise(int width, int height, QImage::Format format = QImage::Format_RGB32, quint32 seed = 7) {
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, random.generate() | 0xFF000000u);
    for (int y = 8; y < 18; ++y)
        for (int x = 8; x < 18; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
    return format == QImage::Format_ARGB32 ? image : image.convertToFormat(format);
}

QByteArray Encoded(const QImage& image, const QByteArray& format, const std::function<void(QImageWriter&)>& setUp = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (setUp) setUp(writer);
    if (!writer.write(image)) qFatal("%s", qPrintable(writer.errorString()));
    return bytes;
}

// The Windows cursor of an icon's bytes: the directory's type 2, a hot
// spot of (5, 5) where the icon's entry gives planes and bits a pixel.
QByteArray Cursor(QByteArray icon) {
    icon[2] = 2;
    icon[10] = 5;
    icon[11] = 0;
    icon[12] = 5;
    icon[13] = 0;
    return icon;
}

// A GIF of width x height pixels whose colours are palette[index]: literal
// LZW codes of 9 bits, a clear code often enough that the width never grows.
QByteArray Gif(int width, int height, const QList<QRgb>& palette, const std::function<int(int x, int y)>& index,
               bool interlaced = false, int transparent = -1) {
    auto u16 = [](QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    QByteArray gif("GIF89a");
    u16(gif, width);
    u16(gif, height);
    gif.append(char(0xF7)).append(char(0)).append(char(0));  // a global table of 256 colours
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        gif.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    if (transparent >= 0) gif.append(QByteArray::fromHex("21f904010000")).append(char(transparent)).append(char(0));
    gif.append(char(0x2C));
    u16(gif, 0);
    u16(gif, 0);
    u16(gif, width);
    u16(gif, height);
    gif.append(char(interlaced ? 0x40 : 0)).append(char(8));
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= static_cast<quint32>(code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8) data.append(char(bits & 0xFF));
    };
    QList<int> rows;
    if (interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < height; y += step) rows << y;
    } else {
        for (int y = 0; y < height; ++y) rows << y;
    }
    int sinceClear = 0;
    put(256);
    for (int y : rows)
        for (int x = 0; x < width; ++x) {
            if (++sinceClear == 100) put(256), sinceClear = 1;
            put(index(x, y));
        }
    put(257);
    if (count > 0) data.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append(char(0)).append(';');
    return gif;
}

// An interlaced (Adam7) 8-bit PNG of image's colours, colour type 6 (RGBA)
// or 2 (RGB): Qt's writer makes none.
QByteArray InterlacedPng(const QImage& source, bool alpha) {
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray bytes;
        for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char(data.size() >> shift & 0xFF));
        bytes += type + data;
        const quint32 crc = Crc32(type + data);
        for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char(crc >> shift & 0xFF));
        return bytes;
    };
    QByteArray header;
    for (const int v : {image.width(), image.height()})
        for (int shift = 24; shift >= 0; shift -= 8) header.append(char(v >> shift & 0xFF));
    header.append(char(8)).append(char(alpha ? 6 : 2)).append(char(0)).append(char(0)).append(char(1));
    QByteArray raw;
    const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int pass = 0; pass < 7; ++pass) {
        if (x0[pass] >= image.width()) continue;
        for (int y = y0[pass]; y < image.height(); y += dy[pass]) {
            raw.append(char(0));  // no filter
            for (int x = x0[pass]; x < image.width(); x += dx[pass])
                raw.append(reinterpret_cast<const char*>(image.constScanLine(y)) + 4 * x, alpha ? 4 : 3);
        }
    }
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(raw).mid(4)) + chunk("IEND", {});
}

// A PNG of packed indices, depth bits each, into a palette of colours
// colours (none of them black), interlaced or not.
QByteArray IndexedPng(QSize size, int depth, int colours, const std::function<int(int, int)>& index, bool interlaced) {
    QByteArray header = BigEndian32(static_cast<quint32>(size.width())) + BigEndian32(static_cast<quint32>(size.height()));
    header.append(char(depth)).append(char(3)).append(char(0)).append(char(0)).append(char(interlaced ? 1 : 0));
    QByteArray palette;
    for (int i = 0; i < colours; ++i) palette.append(char(10 + 9 * i)).append(char(200 - i)).append(char(3 * i + 1));
    QByteArray raw;
    const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int pass = interlaced ? 0 : 6; pass < 7; ++pass) {
        const int left = interlaced ? x0[pass] : 0, step = interlaced ? dx[pass] : 1;
        const int top = interlaced ? y0[pass] : 0, down = interlaced ? dy[pass] : 1;
        if (left >= size.width()) continue;
        for (int y = top; y < size.height(); y += down) {
            raw.append(char(0));  // no filter
            QByteArray row;
            int bits = 0;
            for (int x = left; x < size.width(); x += step, bits += depth) {
                if (bits % 8 == 0) row.append(char(0));
                row[row.size() - 1] = static_cast<char>(row.back() | index(x, y) << (8 - depth - bits % 8));
            }
            raw += row;
        }
    }
    return QByteArray::fromHex("89504e470d0a1a0a") + Chunk("IHDR", header) + Chunk("PLTE", palette) +
           Chunk("IDAT", qCompress(raw).mid(4)) + Chunk("IEND", {});
}

// A 12 x 12 XPM of a black 10 x 10 square on the colour white names,
// drawn with ".", and the square with "#".
QByteArray SquareXpm(const QByteArray& white, const QByteArray& lastRow = {}) {
    QByteArray xpm = "/* XPM */\nstatic char *square[] = {\n\"12 12 2 1\",\n\". c " + white + "\",\n\"# c #000000\",\n";
    for (int y = 0; y < 12; ++y) {
        const QByteArray row = y == 0 || y == 11 ? QByteArray(12, '.') : "." + QByteArray(10, '#') + ".";
        xpm += "\"" + (y == 11 && !lastRow.isEmpty() ? lastRow : row) + (y == 11 ? "\"};\n" : "\",\n");
    }
    return xpm;
}

// A bottom-up bitmap of 8-bit indices into a palette of colours colours
// (index(x, y); 0: 256), or of 32 bits a pixel from image with a stray fourth byte.
QByteArray OtherBitmap(int bits, const QImage& image, int colours = 0, const std::function<int(int, int)>& index = {}) {
    const int width = image.width(), height = image.height();
    const int rowBytes = (width * bits + 31) / 32 * 4;
    const int entries = bits == 8 && colours == 0 ? 256 : colours;  // 0 in the header: all 256
    const int offset = 54 + 4 * entries;
    QByteArray bytes(offset + rowBytes * height, '\0');
    auto put32 = [&bytes](int at, quint32 n) {
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(n >> (8 * k));
    };
    bytes[0] = 'B', bytes[1] = 'M';
    put32(2, static_cast<quint32>(bytes.size()));
    put32(10, static_cast<quint32>(offset));
    put32(14, 40);
    put32(18, static_cast<quint32>(width));
    put32(22, static_cast<quint32>(height));
    bytes[26] = 1, bytes[28] = static_cast<char>(bits);
    put32(34, static_cast<quint32>(rowBytes * height));
    put32(46, static_cast<quint32>(colours));
    for (int i = 0; i < entries; ++i) put32(54 + 4 * i, static_cast<quint32>(i * 0x010305 + 0x203040) & 0xFFFFFF);
    for (int y = 0; y < height; ++y) {
        char* row = bytes.data() + offset + rowBytes * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            if (bits == 8) {
                row[x] = static_cast<char>(index(x, y));
            } else {
                const QRgb p = image.pixel(x, y);
                row[4 * x] = char(qBlue(p)), row[4 * x + 1] = char(qGreen(p)), row[4 * x + 2] = char(qRed(p)), row[4 * x + 3] = char(0x5A);
            }
        }
    }
    return bytes;
}

QByteArray BitmapBytes(const TPixelSurface& picture) {
    const std::vector<std::uint8_t> encoded = EncodeBitmap(picture);
    return QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
}

// Every pixel of a surface, for comparisons that name the first difference.
QString FirstDifference(const TPixelSurface& a, const TPixelSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return QString("%1 x %2 against %3 x %4").arg(a.Width()).arg(a.Height()).arg(b.Width()).arg(b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return QString("(%1, %2): %3 against %4").arg(x).arg(y).arg(a.Pixel(x, y), 6, 16).arg(b.Pixel(x, y), 6, 16);
    return {};
}

}  // namespace

class PictureFileTest : public QObject {
    Q_OBJECT

private slots:
    // Each picture holds, left to right: black, white, and two pixels that
    // must not come out black. Written by Qt in the format, read back by
    // the program.
    void readsEveryFormatIntoTwentyFourBitColour_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QList<ColourValue>>("row");

        QImage alpha(4, 1, QImage::Format_ARGB32);
        alpha.setPixel(0, 0, qRgba(0, 0, 0, 255));
        alpha.setPixel(1, 0, qRgba(255, 255, 255, 255));
        alpha.setPixel(2, 0, qRgba(0, 0, 0, 0));    // transparent black: white
        alpha.setPixel(3, 0, qRgba(0, 0, 0, 254));  // nearly opaque black: over white, not black
        QTest::newRow("PNG with alpha") << alpha << QByteArray("png") << QList<ColourValue>{kBlack, kWhite, kWhite, 0x00010101};

        QImage grey(4, 1, QImage::Format_Grayscale8);
        for (int x = 0; x < 4; ++x) grey.scanLine(0)[x] = static_cast<uchar>(QList<int>{0, 255, 1, 128}[x]);
        QTest::newRow("grey PNG") << grey << QByteArray("png") << QList<ColourValue>{kBlack, kWhite, 0x00010101, 0x00808080};
        QTest::newRow("PGM") << grey << QByteArray("pgm") << QList<ColourValue>{kBlack, kWhite, 0x00010101, 0x00808080};

        QImage grey16(4, 1, QImage::Format_Grayscale16);
        const quint16 levels[] = {0, 65535, 257, 32896};  // 0, 255, 1, 128 in 8 bits
        for (int x = 0; x < 4; ++x) reinterpret_cast<quint16*>(grey16.scanLine(0))[x] = levels[x];
        QTest::newRow("16-bit grey PNG") << grey16 << QByteArray("png") << QList<ColourValue>{kBlack, kWhite, 0x00010101, 0x00808080};

        QImage rgba64(4, 1, QImage::Format_RGBA64);
        rgba64.setPixelColor(0, 0, QColor::fromRgba64(0, 0, 0, 65535));
        rgba64.setPixelColor(1, 0, QColor::fromRgba64(65535, 65535, 65535, 65535));
        rgba64.setPixelColor(2, 0, QColor::fromRgba64(0, 0, 0, 0));
        rgba64.setPixelColor(3, 0, QColor::fromRgba64(65535, 0, 257, 65535));
        QTest::newRow("16-bit RGBA PNG") << rgba64 << QByteArray("png") << QList<ColourValue>{kBlack, kWhite, kWhite, 0x000100FF};

        QImage palette(4, 1, QImage::Format_Indexed8);
        palette.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(1, 2, 3), qRgb(200, 100, 50)});
        for (int x = 0; x < 4; ++x) palette.scanLine(0)[x] = static_cast<uchar>(x);
        const QList<ColourValue> paletteRow{kBlack, kWhite, 0x00030201, 0x003264C8};
        QTest::newRow("palette PNG") << palette << QByteArray("png") << paletteRow;
        QTest::newRow("GIF") << QImage() << QByteArray("gif") << paletteRow;  // Qt reads GIF but does not write it
        QTest::newRow("PPM") << palette.convertToFormat(QImage::Format_RGB888) << QByteArray("ppm") << paletteRow;

        QImage mono(4, 1, QImage::Format_Mono);
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        mono.fill(0);
        mono.setPixel(0, 0, 1);
        QTest::newRow("PBM") << mono << QByteArray("pbm") << QList<ColourValue>{kBlack, kWhite, kWhite, kWhite};
    }
    void readsEveryFormatIntoTwentyFourBitColour() {
        QFETCH(QImage, image);
        QFETCH(QByteArray, format);
        QFETCH(QList<ColourValue>, row);
        const QString path = dir_.filePath("picture." + QString::fromLatin1(format));
        if (format == "gif") {
            // 4 x 1, a palette of the four colours, LZW codes clear 0 1 2 3 end.
            WriteBytes(path, QByteArray::fromHex("47494638396104000100810000000000ffffff010203c864322c0000000004000100000203443405003b"));
        } else {
            QImageWriter writer(path, format);
            QVERIFY2(writer.write(image), qPrintable(writer.errorString()));
        }
        QCOMPARE(Row(ReadPicture(path)), row);
    }

    // A plain PBM's pixels need no white space between them: netpbm writes
    // and reads them so.
    void readsAPlainPbmWithoutSpaces() {
        const QString path = dir_.filePath("close.pbm");
        WriteBytes(path, "P1\n4 2\n1001\n0110\n");
        const TPixelSurface picture = ReadPicture(path);
        QCOMPARE(Row(picture), (QList<ColourValue>{kBlack, kWhite, kWhite, kBlack}));
        QCOMPARE(picture.Pixel(1, 1), kBlack);
        QCOMPARE(picture.Pixel(3, 1), kWhite);
    }

    // Lossy: black comes back black only where the encoder kept it so; a
    // threshold makes the near-black square black again.
    void readsJpegAndAThresholdTakesNearBlackForBlack() {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
        const QString path = dir_.filePath("square.jpg");
        QVERIFY(image.save(path, "jpg", 90));
        TPixelSurface picture = ReadPicture(path);
        QCOMPARE(picture.Width(), 40);
        BlackenBelow(picture, 48);
        for (int y = 12; y < 28; ++y)
            for (int x = 12; x < 28; ++x) QCOMPARE(picture.Pixel(x, y), kBlack);
        QVERIFY(picture.Pixel(2, 2) != kBlack);  // white stays what it was
    }

    void savesAndReopensTheSamePixels_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bmp") << "saved.bmp";
        QTest::newRow("png") << "saved.png";
        QTest::newRow("capital letters") << "SAVED.PNG";
        QTest::newRow("capital letters, bitmap") << "PHOTO.BMP";
        QTest::newRow("mixed case") << "Saved.pNg";
        QTest::newRow("mixed case, bitmap") << "Photo.bMp";
    }
    void savesAndReopensTheSamePixels() {
        QFETCH(QString, name);
        TPixelSurface picture(7, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) picture.FillRect(x, y, x + 1, y + 1, static_cast<ColourValue>(x * 0x102030 + y * 0x0F0E0D));
        const QString path = dir_.filePath(name);
        WritePicture(picture, path);
        const TPixelSurface again = ReadPicture(path);
        QVERIFY(EncodeBitmap(again) == EncodeBitmap(picture));
        if (name.endsWith(".bmp", Qt::CaseInsensitive)) {  // byte for byte what the encoder writes
            const std::vector<std::uint8_t> encoded = EncodeBitmap(picture);
            QCOMPARE(FileBytes(path), QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size())));
        } else {  // a 24-bit PNG
            QVERIFY(FileBytes(path).startsWith("\x89PNG\r\n\x1a\n"));
            QCOMPARE(QImage(path).format(), QImage::Format_RGB32);
            QCOMPARE(QImage(path).depth(), 32);
            QCOMPARE(FileBytes(path).at(25), char(2));  // colour type 2: RGB, 8 bits a channel
        }
    }

    // Straight (not premultiplied) alpha over white, rounded to the nearest:
    // (v * a + 255 * (255 - a)) / 255. Each value below is worked by hand,
    // e.g. alpha 128, red 1: (128 + 32385) / 255 = 127.502, so 128.
    void compositesSemiTransparentPixelsOverWhite_data() {
        QTest::addColumn<QColor>("pixel");  // straight red, green, blue and alpha
        QTest::addColumn<ColourValue>("colour");
        QTest::newRow("alpha 1") << QColor(0, 128, 255, 1) << ColourValue(0xFFFFFE);              // 254, 255, 255
        QTest::newRow("alpha 64") << QColor(10, 200, 100, 64) << ColourValue(0xD8F1C2);          // 194, 241, 216
        QTest::newRow("alpha 127") << QColor(1, 50, 254, 127) << ColourValue(0xFF9980);          // 128, 153, 255
        QTest::newRow("alpha 128") << QColor(1, 0, 77, 128) << ColourValue(0xA67F80);            // 128, 127, 166
        QTest::newRow("alpha 200") << QColor(3, 100, 255, 200) << ColourValue(0xFF8539);         // 57, 133, 255
        QTest::newRow("alpha 254, near black") << QColor(0, 2, 9, 254) << ColourValue(0x0A0301);  // 1, 3, 10
        QTest::newRow("alpha 255") << QColor(7, 0, 255, 255) << ColourValue(0xFF0007);
        QTest::newRow("alpha 0") << QColor(7, 0, 0, 0) << ColourValue(0xFFFFFF);
    }
    void compositesSemiTransparentPixelsOverWhite() {
        QFETCH(QColor, pixel);
        QFETCH(ColourValue, colour);
        QImage image(2, 1, QImage::Format_RGBA8888);  // straight alpha, as the PNG holds it
        image.setPixel(0, 0, pixel.rgba());
        image.setPixel(1, 0, qRgba(0, 0, 0, 255));
        const QString path = dir_.filePath("alpha.png");
        QVERIFY(image.save(path));
        QCOMPARE(FileBytes(path).at(25), char(6));  // colour type 6: RGBA, 8 bits a channel
        QCOMPARE(Row(ReadPicture(path)), (QList<ColourValue>{colour, kBlack}));
        QCOMPARE(Row(DecodePicture(FileBytes(path))), (QList<ColourValue>{colour, kBlack}));
    }

    // A camera's portrait photo: stored 48 x 32 with a dark block at the top
    // left, and an EXIF tag saying "turn 90 degrees clockwise to show"
    // (orientation 6). Shown 32 x 48, the block at the top right.
    void turnsAJpegAsItsExifOrientationSays() {
        QImage stored(48, 32, QImage::Format_RGB32);
        stored.fill(Qt::white);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) stored.setPixel(x, y, qRgb(0, 0, 0));
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(stored.save(&buffer, "jpg", 95));
        }
        // APP1 "Exif": a big-endian TIFF header and one IFD entry, tag 0x0112
        // (orientation), type 3 (short), count 1, value 6.
        const QByteArray exif = QByteArray("Exif\0\0", 6) +
                                QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
        const QByteArray app1 = QByteArray::fromHex("ffe1") + BigEndian32(static_cast<quint32>(exif.size() + 2)).mid(2) + exif;
        jpeg.insert(2, app1);  // right after the start of image
        const QString path = dir_.filePath("portrait.jpg");
        WriteBytes(path, jpeg);

        const TPixelSurface shown = ReadPicture(path);
        QCOMPARE(QSize(shown.Width(), shown.Height()), QSize(32, 48));
        auto dark = [&shown](int x, int y) { return (shown.Pixel(x, y) & 0xFF) < 64; };
        auto light = [&shown](int x, int y) { return (shown.Pixel(x, y) & 0xFF) > 192; };
        QVERIFY(dark(24, 8));   // the block: top right
        QVERIFY(light(8, 8));   // top left
        QVERIFY(light(8, 40));  // bottom left
        QVERIFY(light(24, 40));
    }

    // The bytes say what a file is, not its name.
    void readsAFileByItsBytesWhateverItsName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bitmap");  // else a PNG
        QTest::newRow("a bitmap named .png") << "picture.png" << true;
        QTest::newRow("a bitmap with no extension") << "noext" << true;
        QTest::newRow("a bitmap named .jpg") << "photo.jpg" << true;
        QTest::newRow("a PNG named .bmp") << "picture.bmp" << false;
        QTest::newRow("a PNG named .BMP") << "PICTURE.BMP" << false;
        QTest::newRow("a PNG with no extension") << "noext" << false;
    }
    void readsAFileByItsBytesWhateverItsName() {
        QFETCH(QString, name);
        QFETCH(bool, bitmap);
        TPixelSurface picture(5, 3);
        picture.FillRect(1, 1, 2, 2, 0x00563412);
        picture.FillRect(4, 2, 5, 3, kBlack);
        const std::vector<std::uint8_t> encoded = EncodeBitmap(picture);
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(1, 1, qRgb(0x12, 0x34, 0x56));
        image.setPixel(4, 2, qRgb(0, 0, 0));
        const QByteArray bytes = bitmap ? QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()))
                                        : PngBytes(image);
        const QString path = dir_.filePath(name);
        WriteBytes(path, bytes);
        try {
            QVERIFY(EncodeBitmap(ReadPicture(path)) == encoded);
            // In memory, with the name's extension for a hint.
            QVERIFY(EncodeBitmap(DecodePicture(bytes, QFileInfo(name).suffix().toLower().toLatin1())) == encoded);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    // Formats that Qt reads after a check are told by their bytes as well,
    // whatever the name says, and checked: a PGM named .bmp is a PGM.
    void readsAndChecksAPgmNamedAsABitmap() {
        const QString path = dir_.filePath("grey.bmp");
        WriteBytes(path, QByteArray("P5 2 1 255\n\x00\xff", 13));
        QCOMPARE(Row(ReadPicture(path)), (QList<ColourValue>{kBlack, kWhite}));
        QCOMPARE(Row(DecodePicture(FileBytes(path), "bmp")), (QList<ColourValue>{kBlack, kWhite}));
        WriteBytes(path, QByteArray("P5 2 1 254\n\x00\xff", 13));
        QCOMPARE(Reason([&] { ReadPicture(path); }), QString("the picture's data is damaged (a sample of 255 where the largest is 254)"));
    }

    // The largest picture, 100,000,000 pixels, is read whole; one row or
    // column more is refused for its size (not for want of data: each file
    // holds every pixel it declares).
    void readsTheLargestPictureAndRefusesOnePixelMore_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("PNG, the largest") << "largest.png" << QSize(10000, 10000) << true;
        QTest::newRow("PNG, a column more") << "wider.png" << QSize(10001, 10000) << false;
        QTest::newRow("PNG, a row more") << "higher.png" << QSize(10000, 10001) << false;
        QTest::newRow("bitmap, the largest") << "largest.bmp" << QSize(10000, 10000) << true;
        QTest::newRow("bitmap, a row more") << "higher.bmp" << QSize(10000, 10001) << false;
    }
    void readsTheLargestPictureAndRefusesOnePixelMore() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(bool, read);
        QCOMPARE(kMaxPicturePixels, std::uint64_t{10000} * 10000);
        const QString path = dir_.filePath(name);
        const bool png = name.endsWith(".png");
        if (png)
            WriteBytes(path, BlackPng(size));
        else
            WriteBlackBitmap(path, size);
        if (read) {
            TPixelSurface picture(0, 0);
            try {
                picture = ReadPicture(path);
            } catch (const std::exception& e) {
                QFAIL(e.what());
            }
            QCOMPARE(QSize(picture.Width(), picture.Height()), size);
            QCOMPARE(picture.Pixel(0, 0), kBlack);
            QCOMPARE(picture.Pixel(size.width() - 1, size.height() - 1), kBlack);
        } else {
            const QString why = Reason([&] { ReadPicture(path); });
            QVERIFY2(why.contains("more than the largest picture"), qPrintable(why));
            if (png) {
                const QString inMemory = Reason([&] { DecodePicture(FileBytes(path)); });
                QVERIFY2(inMemory.contains("more than the largest picture"), qPrintable(inMemory));
            }
        }
        QFile::remove(path);
    }

    void refusesLossyFormatsAndKeepsTheOldFile() {
        const QString path = dir_.filePath("old.jpg");
        WriteBytes(path, "old contents");
        QVERIFY(!CanWritePicture(path));
        QVERIFY(Reason([&] { WritePicture(TPixelSurface(3, 3), path); }).contains(".bmp or .png"));
        QCOMPARE(FileBytes(path), QByteArray("old contents"));
    }

    void refusesWhatItCannotReadSayingWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");  // null: make no file
        QTest::addColumn<QString>("reason");
        const QByteArray png = PngBytes(QImage(8, 8, QImage::Format_RGB32));
        // A PNG whose header claims this size, checksum and all, followed by
        // the small picture's data: refused from the header, before a byte
        // of pixels is read.
        auto claiming = [&png](int width, int height) {
            QByteArray header = png.left(33);
            header.replace(16, 8, BigEndian32(static_cast<quint32>(width)) + BigEndian32(static_cast<quint32>(height)));
            header.replace(29, 4, BigEndian32(Crc32(header.mid(12, 17))));
            return header + png.mid(33);
        };
        QTest::newRow("no such file") << "missing.png" << QByteArray() << "no such file";
        QTest::newRow("a folder") << "folder" << QByteArray() << "folder";
        QTest::newRow("empty") << "empty.png" << QByteArray("") << "the file is empty";
        QTest::newRow("empty bitmap") << "empty.bmp" << QByteArray("") << "the file is empty";
        // Bytes no reader knows: the program's words, not Qt's.
        QTest::newRow("text") << "notes.png" << QByteArray("hello, world\n") << "not a picture it reads (BMP, PNG, JPEG";
        QTest::newRow("text, no extension") << "notes" << QByteArray("hello, world\n") << "not a picture it reads (BMP, PNG, JPEG";
        QTest::newRow("truncated PNG") << "cut.png" << png.left(png.size() / 2) << "";
        QTest::newRow("truncated bitmap") << "cut.bmp" << QByteArray("BM\x10\0\0\0", 6) << "truncated";
        // Bitmaps go to the program's own strict reader by their bytes alone.
        QTest::newRow("truncated bitmap named .png") << "cut.png" << QByteArray("BM\x10\0\0\0", 6) << "truncated";
        QTest::newRow("truncated bitmap, no extension") << "cut" << QByteArray("BM\x10\0\0\0", 6) << "truncated";
        QTest::newRow("a bitmap in name only") << "fake.bmp" << QByteArray("hello, world\n") << "signature";
        QTest::newRow("a GIF named .bmp, cut short") << "fake.bmp" << QByteArray("GIF89a") << "the picture's data ends early";
        QTest::newRow("too large") << "huge.png" << claiming(20000, 20000) << "more than the largest picture";
        QTest::newRow("a column too many") << "wide.png" << claiming(10001, 10000) << "more than the largest picture";
    }
    void refusesWhatItCannotReadSayingWhy() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = dir_.filePath(name);
        if (name == "folder") QVERIFY(QDir(dir_.path()).mkpath(name));
        else if (!bytes.isNull()) WriteBytes(path, bytes);
        const QString why = Reason([&] { ReadPicture(path); });
        QVERIFY2(why != "(no error)", qPrintable(name));
        QVERIFY2(!why.isEmpty(), qPrintable(name));
        QVERIFY2(why.contains(reason), qPrintable(why));
    }

    // What Qt's own readers made of a file is what the program's decoders
    // make of it, pixel for pixel, whatever the file's name says.
    void decodesAsQtDid_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QImage noise = Noise(61, 37);
        QTest::newRow("JPEG") << "a.jpg" << Encoded(noise, "jpg");
        QTest::newRow("JPEG, best quality") << "a.jpg" << Encoded(noise, "jpg", [](QImageWriter& w) { w.setQuality(100); });
        QTest::newRow("progressive JPEG") << "a.jpg" << Encoded(noise, "jpg", [](QImageWriter& w) { w.setProgressiveScanWrite(true); });
        QTest::newRow("grey JPEG") << "a.jpg" << Encoded(noise.convertToFormat(QImage::Format_Grayscale8), "jpg");
        const QList<std::pair<const char*, QImageIOHandler::Transformations>> turns{
            {"JPEG mirrored", QImageIOHandler::TransformationMirror},
            {"JPEG upside down", QImageIOHandler::TransformationRotate180},
            {"JPEG flipped", QImageIOHandler::TransformationFlip},
            {"JPEG transposed", QImageIOHandler::TransformationFlipAndRotate90},
            {"JPEG turned clockwise", QImageIOHandler::TransformationRotate90},
            {"JPEG transversed", QImageIOHandler::TransformationMirrorAndRotate90},
            {"JPEG turned anticlockwise", QImageIOHandler::TransformationRotate270}};
        for (const auto& [row, turn] : turns)
            QTest::newRow(row) << "a.jpg" << Encoded(noise, "jpg", [turn](QImageWriter& w) { w.setTransformation(turn); });
        QTest::newRow("PNG") << "a.png" << Encoded(noise, "png");
        QTest::newRow("PNG with alpha") << "a.png" << Encoded(Noise(61, 37, QImage::Format_ARGB32, 3).convertToFormat(QImage::Format_ARGB32), "png");
        QImage alpha = Noise(61, 37, QImage::Format_RGBA8888, 5);
        for (int y = 0; y < alpha.height(); ++y) {
            uchar* p = alpha.scanLine(y);
            for (int x = 0; x < alpha.width(); ++x) p[4 * x + 3] = static_cast<uchar>(x * 7 + y * 3);
        }
        QTest::newRow("PNG of every alpha") << "a.png" << Encoded(alpha, "png");
        QTest::newRow("16-bit PNG with alpha") << "a.png" << Encoded(alpha.convertToFormat(QImage::Format_RGBA64), "png");
        QTest::newRow("palette PNG") << "a.png" << Encoded(noise.convertToFormat(QImage::Format_Indexed8), "png");
        QTest::newRow("interlaced PNG") << "a.png" << InterlacedPng(noise, false);
        QTest::newRow("interlaced PNG with alpha") << "a.png" << InterlacedPng(alpha, true);
        QTest::newRow("grey PNG") << "a.png" << Encoded(noise.convertToFormat(QImage::Format_Grayscale8), "png");
        QTest::newRow("black and white PNG") << "a.png" << Encoded(noise.convertToFormat(QImage::Format_Mono), "png");
        QTest::newRow("a PNG named .bmp") << "png.bmp" << Encoded(noise, "png");
        QTest::newRow("a bitmap named .png") << "bitmap.png" << BitmapBytes(DecodePicture(Encoded(noise, "png")));
        const QList<QRgb> palette{qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(1, 2, 3), qRgb(200, 100, 50), qRgb(9, 99, 199)};
        auto pattern = [](int x, int y) { return (x * 3 + y * 5 + x * y) % 5; };
        QTest::newRow("GIF") << "a.gif" << Gif(61, 37, palette, pattern);
        QTest::newRow("interlaced GIF") << "a.gif" << Gif(61, 37, palette, pattern, true);
        QTest::newRow("GIF with transparency") << "a.gif" << Gif(61, 37, palette, pattern, false, 3);
        // Packed indices into a palette shorter than they could reach.
        for (const int depth : {1, 2, 4})
            for (const bool interlaced : {false, true})
                QTest::newRow(qPrintable(QString("%1%2-bit PNG of a short palette").arg(interlaced ? "interlaced " : "").arg(depth)))
                    << "a.png" << IndexedPng({61, 37}, depth, (1 << depth) - 1, [depth](int x, int y) { return (x * 3 + y) % ((1 << depth) - 1); },
                                             interlaced);
        QTest::newRow("icon") << "a.ico" << Encoded(Noise(16, 12), "ico");
        QTest::newRow("cursor") << "a.cur" << Cursor(Encoded(Noise(16, 12), "ico"));
        QByteArray plainPbm = "P1\n# a comment\n61 37\n";
        const QImage mono = noise.convertToFormat(QImage::Format_Mono);
        for (int y = 0; y < mono.height(); ++y) {
            for (int x = 0; x < mono.width(); ++x) plainPbm += qGray(mono.pixel(x, y)) < 128 ? "1 " : "0 ";
            plainPbm += "\n";
        }
        QTest::newRow("plain PBM") << "a.pbm" << plainPbm;
        QTest::newRow("8-bit bitmap") << "a.bmp" << OtherBitmap(8, noise, 200, [](int x, int y) { return (x * 7 + y * 3) % 200; });
        QTest::newRow("8-bit bitmap of a full palette") << "a.bmp" << OtherBitmap(8, noise, 0, [](int x, int y) { return (x * 5 + y) % 256; });
        QTest::newRow("32-bit bitmap") << "a.bmp" << OtherBitmap(32, noise);
        QTest::newRow("XPM") << "a.xpm" << Encoded(noise, "xpm");
        for (const char* white : {"white", "White", "gray50", "Light Goldenrod", "#fff", "#FFFFFFFF", "#ffffffffffff", "None"})
            QTest::newRow(qPrintable(QString("XPM of %1").arg(white))) << "a.xpm" << SquareXpm(white);
        QTest::newRow("X bitmap") << "a.xbm" << Encoded(noise.convertToFormat(QImage::Format_Mono), "xbm");
    }
    void decodesAsQtDid() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = dir_.filePath(name);
        WriteBytes(path, bytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        TWorkProgress progress;
        const QString difference = FirstDifference(ReadPicture(path, &progress), SurfaceFromImage(image));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // Rows were reported against the height, up to the last.
        QVERIFY(progress.Total() > 0);
        QCOMPARE(progress.Done(), progress.Total());
    }

    // A cancelled read stops with TCancelled, never a reason to show.
    void aCancelledReadIsNoFailure() {
        const QString path = dir_.filePath("cancelled.png");
        WriteBytes(path, Encoded(Noise(64, 48), "png"));
        TWorkProgress progress;
        progress.Cancel();
        QVERIFY_THROWS_EXCEPTION(TCancelled, ReadPicture(path, &progress));
    }

    // GIF's transparent colour is laid over white, as the screen its image
    // leaves uncovered.
    void readsGifTransparencyAsWhite() {
        const QString path = dir_.filePath("transparent.gif");
        WriteBytes(path, Gif(4, 1, {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(1, 2, 3), qRgb(200, 100, 50)}, [](int x, int) { return x; },
                             false, 2));
        QCOMPARE(Row(ReadPicture(path)), (QList<ColourValue>{kBlack, kWhite, kWhite, 0x003264C8}));
    }

    // A file that ends early or is damaged is refused with its reason, in
    // every format: never completed with black, grey or anything else.
    void refusesDamagedFilesSayingWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QImage noise = Noise(64, 48);
        const QList<QRgb> palette{qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 100, 50)};
        const struct {
            const char* format;
            QByteArray bytes;
            QByteArray header;  // the header alone: a size declared, no data
            QString reason;     // for a cut; empty: Qt's own words
            bool lastByteIsData = true;  // not a closing mark that holds no pixel
        } files[] = {
            {"bmp", BitmapBytes(DecodePicture(Encoded(noise, "png"))), {}, "truncated pixel data"},
            {"png", Encoded(noise, "png"), {}, "the picture's data ends early", false},
            {"jpg", Encoded(noise, "jpg"), {}, "the picture's data ends early"},
            {"progressive.jpg", Encoded(noise, "jpg", [](QImageWriter& w) { w.setProgressiveScanWrite(true); }), {},
             "the picture's data ends early"},
            {"gif", Gif(64, 48, palette, [](int x, int y) { return (x ^ y) % 3; }), {}, "the picture's data ends early", false},
            {"interlaced.gif", Gif(64, 48, palette, [](int x, int y) { return (x + y) % 3; }, true), {},
             "the picture's data ends early", false},
            {"ppm", Encoded(noise, "ppm"), "P6\n64 48\n255\n", ""},
            {"pgm", Encoded(noise.convertToFormat(QImage::Format_Grayscale8), "pgm"), "P5\n64 48\n255\n", ""},
            {"pbm", Encoded(noise.convertToFormat(QImage::Format_Mono), "pbm"), "P4\n64 48\n", ""},
        };
        for (const auto& f : files) {
            const QString name = QString("cut.") + f.format;
            for (const double at : {0.25, 0.5, 0.9})
                QTest::newRow(qPrintable(QString("%1 cut at %2%").arg(f.format).arg(at * 100)))
                    << name << f.bytes.left(static_cast<qsizetype>(f.bytes.size() * at)) << f.reason;
            if (f.lastByteIsData)
                QTest::newRow(qPrintable(QString("%1 without its last byte").arg(f.format))) << name << f.bytes.chopped(1) << f.reason;
            if (!f.header.isEmpty()) QTest::newRow(qPrintable(QString("%1 header alone").arg(f.format))) << name << f.header << f.reason;
        }
        // The header alone, each declaring a size and carrying no pixels.
        const QByteArray png = Encoded(noise, "png");
        QTest::newRow("PNG header alone") << "head.png" << png.left(33) << "the picture's data ends early";
        // An end marker in the middle of the scan: the library would complete
        // the picture in grey, with a warning.
        QByteArray jpeg = Encoded(noise, "jpg");
        jpeg.replace(jpeg.size() * 6 / 10, 2, QByteArray::fromHex("ffd9"));
        QTest::newRow("JPEG with a marker inside its data") << "marker.jpg" << jpeg << "the JPEG data is damaged (Corrupt JPEG data";
        // 65,535 pixels wide: a JPEG may say so, the library reads at most 65,500.
        QByteArray wide = Encoded(noise, "jpg");
        const qsizetype frame = wide.indexOf(QByteArray::fromHex("ffc0"));
        wide[frame + 7] = char(0xFF), wide[frame + 8] = char(0xFF);
        QTest::newRow("JPEG wider than the library reads") << "wide.jpg" << wide
                                                           << "a 65535 x 48 picture is larger than JPEG reading allows (65500 pixels a side)";
        // 12-bit samples: valid, and not what the library reads.
        QByteArray twelve = Encoded(noise, "jpg");
        twelve[twelve.indexOf(QByteArray::fromHex("ffc0")) + 4] = 12;
        QTest::newRow("12-bit JPEG") << "twelve.jpg" << twelve << "12-bit JPEG samples are not supported";
        // Valid, with more text chunks than libspng keeps: its limit, said so.
        QByteArray texts;
        for (int i = 0; i < 1001; ++i) texts += Chunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray::number(i));
        QTest::newRow("PNG with 1,001 text chunks") << "texts.png" << png.left(33) + texts + png.mid(33)
                                                   << "than the reader keeps (1,000 chunks or 64 MB): a limit of the reader, not damage";
        QTest::newRow("JPEG header alone") << "head.jpg" << Encoded(noise, "jpg").left(300) << "the picture's data ends early";
        QTest::newRow("8-bit bitmap beyond its palette")
            << "beyond.bmp" << OtherBitmap(8, Noise(20, 20), 2, [](int x, int y) { return x >= 5 && x < 15 && y >= 5 && y < 15 ? 2 : 0; })
            << "bitmap: a pixel uses colour 2 of a palette of 2";
        QTest::newRow("bitmap header alone") << "head.bmp" << BitmapBytes(TPixelSurface(64, 48)).left(54) << "truncated pixel data";
        // A 63760 x 1025 screen and an image of it with no data: refused at
        // once, with colours or without.
        QTest::newRow("GIF of a large screen and no pixels")
            << "empty.gif" << QByteArray::fromHex("474946383961 10f9 0104 00 0000 2c 0000 0000 10f9 0104 00 08 3b")
            << "the GIF data is damaged (it has no colours)";
        QTest::newRow("GIF of a large screen, colours and no pixels")
            << "empty.gif" << QByteArray::fromHex("474946383961 10f9 0104 80 0000 000000ffffff 2c 0000 0000 10f9 0104 00 08 3b")
            << "the picture's data ends early";
        QTest::newRow("GIF with no image") << "none.gif" << QByteArray::fromHex("474946383961 0400 0100 00 0000 3b")
                                          << "the GIF holds no picture";
        // A PNG of 17 x 5,882,352 (within the largest picture) with no data: the
        // reason is the data, not the side.
        QByteArray tall = png.left(33);
        tall.replace(16, 8, QByteArray::fromHex("000000110059c1f0"));
        const quint32 crc = Crc32(tall.mid(12, 17));
        for (int k = 0; k < 4; ++k) tall[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
        QTest::newRow("tall PNG with no data") << "tall.png" << tall << "the picture's data ends early";
        QByteArray badCrc = png;
        badCrc[30] = static_cast<char>(badCrc[30] ^ 0x55);  // in the header's CRC
        QTest::newRow("PNG with a wrong CRC") << "crc.png" << badCrc << "the PNG data is damaged (CRC mismatch)";
        QByteArray damaged = png;
        damaged[png.indexOf("IDAT") + 20] = static_cast<char>(damaged[png.indexOf("IDAT") + 20] ^ 0x55);
        QTest::newRow("PNG with a damaged byte") << "damaged.png" << damaged << "the PNG data is damaged";
        // An icon holding a PNG whose pixels use a colour its palette lacks:
        // Qt's PNG reader only mentions it, while the icon's size is asked.
        QByteArray indices;
        for (int y = 0; y < 14; ++y) {
            indices += '\0';  // no filter
            for (int x = 0; x < 14; ++x) indices += (x >= 2 && x < 12 && y >= 2 && y < 12) ? '\5' : '\0';
        }
        const QByteArray indexed = QByteArray::fromHex("89504e470d0a1a0a") +
                                   Chunk("IHDR", BigEndian32(14) + BigEndian32(14) + QByteArray::fromHex("0803000000")) +
                                   Chunk("PLTE", QByteArray(6, '\xff')) + Chunk("IDAT", qCompress(indices).mid(4)) + Chunk("IEND", {});
        QByteArray icon = QByteArray::fromHex("000001000100" "0e0e00000100 2000") + QByteArray(8, '\0');
        for (int k = 0; k < 4; ++k) icon[14 + k] = static_cast<char>(indexed.size() >> (8 * k));
        icon[18] = 22;  // the PNG follows the one entry
        // A sample above the file's largest value: Qt's reader would scale it
        // past 8 bits, where it wraps round to black.
        const QString over = "the picture's data is damaged (a sample of ";
        QByteArray raw = "P5 4 2 254\n" + QByteArray(8, '\x10');
        raw[raw.size() - 1] = '\xff';
        QTest::newRow("PGM sample above its largest") << "over.pgm" << raw << over + "255 where the largest is 254)";
        QTest::newRow("plain PGM sample above its largest") << "over.pgm" << QByteArray("P2 2 2 255\n0 0\n0 256\n")
                                                            << over + "256 where the largest is 255)";
        QTest::newRow("16-bit PPM sample above its largest")
            << "over.ppm" << QByteArray("P6 1 1 1000\n\x03\xe8\x03\xe8\x03\xe9", 18) << over + "1001 where the largest is 1000)";
        QTest::newRow("plain PBM pixel neither 0 nor 1") << "nine.pbm" << QByteArray("P1 2 2\n0 1\n9 0\n")
                                                         << "a pixel written as something other than 0 or 1";
        QTest::newRow("plain PBM cut short") << "cut.pbm" << QByteArray("P1 4 2\n0110 01") << "the picture's data ends early";
        QTest::newRow("plain PBM with no size") << "none.pbm" << QByteArray("P1\n") << "the PBM's header is damaged";
        QTest::newRow("plain PPM cut short") << "cut.ppm" << QByteArray("P3 2 1 255\n0 0 0 255 255\n") << "the picture's data ends early";
        // Qt's X bitmap reader leaves the bytes a file lacks white.
        const QByteArray xbm = "#define t_width 16\n#define t_height 4\nstatic char t_bits[] = {\n"
                               "0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};\n";
        QTest::newRow("X bitmap cut short") << "cut.xbm" << xbm.left(xbm.indexOf("0xff, 0xff, 0xff, 0xff};")) + "};\n"
                                            << "the picture's data ends early";
        QTest::newRow("X bitmap with no data") << "none.xbm" << xbm.left(xbm.indexOf('{')) << "the picture's data ends early";
        // Cut inside its last value, "0xf" with no closing brace: the reader
        // leaves the byte white.
        QTest::newRow("X bitmap cut inside its last value") << "cut.xbm" << xbm.left(xbm.indexOf("f};")) << "the picture's data ends early";
        QTest::newRow("X bitmap without its closing brace") << "cut.xbm" << xbm.left(xbm.indexOf("};")) << "the picture's data ends early";
        // The reader takes two digits of "0x1ff" and goes on to the next value.
        QByteArray above = xbm;
        above.replace(above.lastIndexOf("0xff"), 4, "0x1ff");
        QTest::newRow("X bitmap value above a byte") << "wide.xbm" << above << "a value above 0xff";
        QByteArray decimal = xbm;
        decimal.replace(decimal.lastIndexOf("0xff"), 4, "255");
        QTest::newRow("X bitmap value in decimal") << "decimal.xbm" << decimal << "something other than a value 0x00 to 0xff";
        QByteArray upper = xbm;
        upper.replace(upper.lastIndexOf("0xff"), 4, "0XFF");
        QTest::newRow("X bitmap value with a capital X") << "upper.xbm" << upper << "something other than a value 0x00 to 0xff";
        // The reader reads a long line 299 bytes at a time and skips a value
        // split between two pieces.
        QByteArray split = xbm;
        split.insert(split.indexOf("0xff"), QByteArray(297 - (split.indexOf("0xff") - split.lastIndexOf('\n', split.indexOf("0xff")) - 1), ' '));
        QTest::newRow("X bitmap value split by the reader") << "split.xbm" << split << "a value split between its 299-byte pieces";
        // Interlaced or not, packed or not, a square of the one index the
        // palette lacks.
        for (const int depth : {1, 2, 4, 8})
            for (const bool interlaced : {false, true})
                QTest::newRow(qPrintable(QString("%1%2-bit PNG beyond its palette").arg(interlaced ? "interlaced " : "").arg(depth)))
                    << "beyond.png"
                    << IndexedPng({30, 30}, depth, 1, [](int x, int y) { return x >= 10 && x < 20 && y >= 10 && y < 20 ? 1 : 0; }, interlaced)
                    << "the PNG uses a colour its palette does not have";
        // The reader takes a side from the directory and reads the bitmap's
        // rows sheared by it.
        const QByteArray qtIcon = Encoded(Noise(16, 12), "ico");
        QByteArray wideIcon = qtIcon, tallIcon = qtIcon;
        wideIcon[6] = 17;
        tallIcon[7] = 13;
        QTest::newRow("icon wider than its bitmap") << "wide.ico" << wideIcon << "the icon's directory gives a width of 17, its bitmap 16";
        QTest::newRow("icon taller than its bitmap") << "tall.ico" << tallIcon << "the icon's directory gives a height of 13, its bitmap 12";
        // A cursor is an icon but for its type and the hot spot in its entry.
        QByteArray wideCursor = Cursor(Encoded(Noise(32, 32), "ico")), tallCursor = wideCursor;
        wideCursor[6] = 33;
        tallCursor[7] = 33;
        QTest::newRow("cursor wider than its bitmap") << "wide.cur" << wideCursor << "the cursor's directory gives a width of 33, its bitmap 32";
        QTest::newRow("cursor taller than its bitmap") << "tall.cur" << tallCursor << "the cursor's directory gives a height of 33, its bitmap 32";
        // Qt's XPM reader paints a colour it cannot parse black, and a pixel
        // its table lacks white.
        const QString unreadable = "the XPM's colour table holds a colour that cannot be read";
        QTest::newRow("XPM colour misspelt") << "a.xpm" << SquareXpm("whitte") << unreadable + " (whitte)";
        QTest::newRow("XPM colour not hex") << "a.xpm" << SquareXpm("#FFGFFF") << unreadable + " (#ffgfff)";
        QTest::newRow("XPM colour in X11's rgb: form") << "a.xpm" << SquareXpm("rgb:ff/ff/ff") << unreadable + " (rgb:ff/ff/ff)";
        QTest::newRow("XPM colour of five digits") << "a.xpm" << SquareXpm("#fffff") << unreadable + " (#fffff)";
        QTest::newRow("XPM colour only CSS knows") << "a.xpm" << SquareXpm("silver") << unreadable + " (silver)";
        QTest::newRow("XPM colour transparent") << "a.xpm" << SquareXpm("#00000000") << "a partly transparent colour (#00000000)";
        QTest::newRow("XPM pixel missing from its table") << "a.xpm" << SquareXpm("white", "..........x.")
                                                        << "the XPM's pixels use \"x\", which its colour table lacks";
        QTest::newRow("XPM row short") << "a.xpm" << SquareXpm("white", "...........") << "the XPM's row 12 is shorter than its width";
        QTest::newRow("XPM cut short") << "a.xpm" << SquareXpm("white").left(SquareXpm("white").lastIndexOf("\",")) + "\n"
                                       << "the picture's data ends early";
        QTest::newRow("icon with a PNG beyond its palette") << "palette.ico" << icon + indexed << "the picture's data is damaged";
    }
    void refusesDamagedFilesSayingWhy() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = dir_.filePath(name);
        WriteBytes(path, bytes);
        const QString why = Reason([&] { ReadPicture(path); });
        QVERIFY2(why != "(no error)" && !why.isEmpty(), qPrintable(why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        // The same bytes from memory take the same way.
        QCOMPARE(Reason([&] { DecodePicture(bytes, QFileInfo(name).suffix().toLatin1()); }), why);
    }

    // Only regular files are read, and nothing waits: a FIFO with no writer
    // would block an open or a read forever.
    void readsOnlyRegularFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        const QString fifo = dir_.filePath("fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString socketPath = dir_.filePath("socket");
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path - 1);
        QVERIFY(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(QFile::link(dir_.filePath("loop-b"), dir_.filePath("loop-a")));
        QVERIFY(QFile::link(dir_.filePath("loop-a"), dir_.filePath("loop-b")));
        QVERIFY(QFile::link(dir_.filePath("nothing"), dir_.filePath("dangling")));
        QVERIFY(QFile::link(fifo, dir_.filePath("link-to-fifo")));
        QTest::newRow("FIFO") << fifo << "not a regular file (a FIFO)";
        QTest::newRow("link to a FIFO") << dir_.filePath("link-to-fifo") << "not a regular file (a FIFO)";
        QTest::newRow("socket") << socketPath << "not a regular file (a socket)";
        QTest::newRow("/dev/zero") << "/dev/zero" << "not a regular file (a character device)";
        QTest::newRow("/dev/urandom") << "/dev/urandom" << "not a regular file (a character device)";
        QTest::newRow("/proc file") << "/proc/self/status" << "not a regular file";
        QTest::newRow("link loop") << dir_.filePath("loop-a") << "the links lead around in a loop";
        QTest::newRow("link to nothing") << dir_.filePath("dangling") << "the link leads to no file";
        QTest::newRow("a path through a file") << dir_.filePath("fifo/picture.png") << "no such file";
    }
    void readsOnlyRegularFiles() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        const QString why = Reason([&] { ReadPicture(path); });
        QVERIFY2(why.startsWith(reason), qPrintable(why));
    }

    void savesNowhereWithoutAFolder() {
        const QString why = Reason([&] { WritePicture(TPixelSurface(3, 3), dir_.filePath("no/such/folder/a.png")); });
        QVERIFY2(why != "(no error)" && !why.isEmpty(), qPrintable(why));
        QVERIFY(!QFile::exists(dir_.filePath("no/such/folder/a.png")));
    }

    void cleanupTestCase() {
        if (socket_ >= 0) ::close(socket_);
    }

private:
    QTemporaryDir dir_;
    int socket_ = -1;
};

QTEST_MAIN(PictureFileTest)
#include "picture_file_test.moc"
