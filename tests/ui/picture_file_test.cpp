#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <stdexcept>

#include "ui/picture_file.h"
#include "ui/picture_writer.h"

namespace {

// A 4 x 1 picture's pixels, left to right, as the program sees them.
QList<ColourValue> Row(const TPixelSurface& picture) {
    QList<ColourValue> row;
    for (int x = 0; x < picture.Width(); ++x) row << picture.Pixel(x, 0);
    return row;
}

QString Reason(const std::function<void()>& attempt) {
    try {
        attempt();
    } catch (const std::runtime_error& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return "(no error)";
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The CRC-32 that PNG chunks end with.
quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<uchar>(byte);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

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
    return BigEndian32(static_cast<quint32>(data.size())) + type + data + BigEndian32(Crc32(type + data));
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
        QTest::newRow("text") << "notes.png" << QByteArray("hello, world\n") << "";
        QTest::newRow("truncated PNG") << "cut.png" << png.left(png.size() / 2) << "";
        QTest::newRow("truncated bitmap") << "cut.bmp" << QByteArray("BM\x10\0\0\0", 6) << "truncated";
        // Bitmaps go to the program's own strict reader by their bytes alone.
        QTest::newRow("truncated bitmap named .png") << "cut.png" << QByteArray("BM\x10\0\0\0", 6) << "truncated";
        QTest::newRow("truncated bitmap, no extension") << "cut" << QByteArray("BM\x10\0\0\0", 6) << "truncated";
        QTest::newRow("a bitmap in name only") << "fake.bmp" << QByteArray("GIF89a") << "";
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

    void savesNowhereWithoutAFolder() {
        const QString why = Reason([&] { WritePicture(TPixelSurface(3, 3), dir_.filePath("no/such/folder/a.png")); });
        QVERIFY2(why != "(no error)" && !why.isEmpty(), qPrintable(why));
        QVERIFY(!QFile::exists(dir_.filePath("no/such/folder/a.png")));
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(PictureFileTest)
#include "picture_file_test.moc"
