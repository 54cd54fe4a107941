// X bitmaps of every width from 1 to 17, and of the largest side the reader
// takes, each row's last pixel black in one row and white in the next, read
// exactly from a file and from memory; and each of them one value short,
// refused.

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "core/picture/user_error.h"
#include "files/picture_file.h"
#include "tests/support/reason.h"

namespace {

// Bits row by row, (width + 7) / 8 bytes a row, the leftmost pixel in the
// lowest bit; 1 is black. The bits past the width are set: they hold no pixel.
struct TXbm {
    int width = 0, height = 0;
    QList<quint8> bytes;

    int RowBytes() const { return (width + 7) / 8; }
    bool Black(int x, int y) const { return bytes[y * RowBytes() + x / 8] >> (x % 8) & 1; }
};

TXbm RandomXbm(int width, int height) {
    QRandomGenerator random(static_cast<quint32>(width * 100 + height));
    TXbm xbm{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int k = 0; k < xbm.RowBytes(); ++k) {
            auto byte = static_cast<quint8>(random.generate());
            if (k == xbm.RowBytes() - 1) {
                const int last = (width - 1) % 8;
                byte = static_cast<quint8>(byte | ~((2u << last) - 1));  // padding set
                byte = static_cast<quint8>(y % 2 == 0 ? byte | 1u << last : byte & ~(1u << last));
            }
            xbm.bytes << byte;
        }
    return xbm;
}

// The file's text, with its first `values` bytes: twelve values a line.
QByteArray XbmText(const TXbm& xbm, qsizetype values) {
    QByteArray text = "#define t_width " + QByteArray::number(xbm.width) + "\n#define t_height " + QByteArray::number(xbm.height) +
                      "\nstatic unsigned char t_bits[] = {";
    for (qsizetype i = 0; i < values; ++i)
        text += (i % 12 == 0 ? "\n   " : " ") + QByteArray("0x") + QByteArray::number(xbm.bytes[i], 16).rightJustified(2, '0') +
                (i + 1 < values ? "," : "");
    return text + " };\n";
}

}  // namespace

class XBitmapTest : public QObject {
    Q_OBJECT

private slots:
    void readsEveryWidthExactly_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (const int height : {1, 3})
            for (int width = 1; width <= 17; ++width) QTest::addRow("%d x %d", width, height) << width << height;
        // The largest side the reader takes, across and down.
        QTest::addRow("32767 x 2") << 32767 << 2;
        QTest::addRow("3 x 32767") << 3 << 32767;
    }
    void readsEveryWidthExactly() {
        QFETCH(int, width);
        QFETCH(int, height);
        const TXbm xbm = RandomXbm(width, height);
        const QByteArray text = XbmText(xbm, xbm.bytes.size());
        const QString path = dir_.filePath("t.xbm");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        for (const bool fromFile : {true, false}) {
            TPixelSurface picture(0, 0);
            try {
                picture = fromFile ? ReadPicture(path) : DecodePicture(text, "xbm");
            } catch (const std::exception& e) {
                QFAIL(e.what());
            }
            QCOMPARE(picture.Width(), width);
            QCOMPARE(picture.Height(), height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    QVERIFY2(picture.Pixel(x, y) == (xbm.Black(x, y) ? kBlack : kWhite),
                             qPrintable(QString("(%1, %2) from %3").arg(x).arg(y).arg(fromFile ? "the file" : "memory")));
        }
    }

    // One value short of what the width and height call for: Qt's reader
    // would leave the missing pixels white.
    void refusesEveryWidthOneValueShort_data() {
        QTest::addColumn<int>("width");
        for (int width = 1; width <= 17; ++width) QTest::addRow("%d x 3", width) << width;
    }
    void refusesEveryWidthOneValueShort() {
        QFETCH(int, width);
        const TXbm xbm = RandomXbm(width, 3);
        QCOMPARE(Reason([&] { DecodePicture(XbmText(xbm, xbm.bytes.size() - 1), "xbm"); }), QString("the picture's data ends early"));
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(XBitmapTest)
#include "x_bitmap_test.moc"
