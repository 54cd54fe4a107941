#include <QBuffer>
#include <QDir>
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
        if (name.endsWith(".bmp")) {  // byte for byte what the encoder writes
            const std::vector<std::uint8_t> encoded = EncodeBitmap(picture);
            QCOMPARE(FileBytes(path), QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size())));
        } else {  // a 24-bit PNG
            QCOMPARE(QImage(path).format(), QImage::Format_RGB32);
            QCOMPARE(QImage(path).depth(), 32);
            QCOMPARE(FileBytes(path).at(25), char(2));  // colour type 2: RGB, 8 bits a channel
        }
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
        const QImage small(8, 8, QImage::Format_RGB32);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            small.save(&buffer, "png");
        }
        // A PNG whose header claims 20,000 x 20,000 pixels, checksum and all:
        // refused from the header, before a byte of pixels is read.
        QByteArray huge = png.left(33);
        huge.replace(16, 8, QByteArray::fromHex("00004e2000004e20"));
        const quint32 crc = Crc32(huge.mid(12, 17));
        for (int k = 0; k < 4; ++k) huge[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
        huge += png.mid(33);  // the small picture's data: the reader gets as far as the size
        QTest::newRow("no such file") << "missing.png" << QByteArray() << "no such file";
        QTest::newRow("a folder") << "folder" << QByteArray() << "folder";
        QTest::newRow("empty") << "empty.png" << QByteArray("") << "the file is empty";
        QTest::newRow("empty bitmap") << "empty.bmp" << QByteArray("") << "the file is empty";
        QTest::newRow("text") << "notes.png" << QByteArray("hello, world\n") << "";
        QTest::newRow("truncated PNG") << "cut.png" << png.left(png.size() / 2) << "";
        QTest::newRow("truncated bitmap") << "cut.bmp" << QByteArray("BM\x10\0\0\0", 6) << "truncated";
        QTest::newRow("a bitmap in name only") << "fake.bmp" << QByteArray("GIF89a") << "signature";
        QTest::newRow("too large") << "huge.png" << huge << "more than the largest picture";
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
