// A file's name held as a QString maps back to its very bytes, whatever
// they are; text that is UTF-8 stays that text, and only the bytes that are
// not are shown \xhh.

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

#include "files/file_name_bytes.h"

class FileNameBytesTest : public QObject {
    Q_OBJECT

private slots:
    // Each name's bytes, as a person is shown them and as CSV and JSON
    // write them.
    void holdsEveryByteAndShowsTheOnesNoUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reversible");
        QTest::newRow("ASCII") << QByteArray("a b.png") << "a b.png" << "a b.png";
        QTest::newRow("UTF-8 of two, three and four bytes") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")
                                                            << QString::fromUtf8("café € 😀") << QString::fromUtf8("café € 😀");
        QTest::newRow("Latin-1") << QByteArray("caf\xe9.pbm") << "caf\\xe9.pbm" << "caf\\xe9.pbm";
        QTest::newRow("a backslash") << QByteArray("a\\xe9") << "a\\xe9" << "a\\\\xe9";
        QTest::newRow("a lead byte without its continuation") << QByteArray("\xc3.") << "\\xc3." << "\\xc3.";
        QTest::newRow("a sequence cut at the end") << QByteArray("x\xe2\x82") << "x\\xe2\\x82" << "x\\xe2\\x82";
        QTest::newRow("a stray continuation byte") << QByteArray("\x80") << "\\x80" << "\\x80";
        QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << "\\xc0\\xaf" << "\\xc0\\xaf";
        QTest::newRow("an overlong three bytes") << QByteArray("\xe0\x80\xaf") << "\\xe0\\x80\\xaf" << "\\xe0\\x80\\xaf";
        QTest::newRow("a surrogate in UTF-8") << QByteArray("\xed\xb3\xa9") << "\\xed\\xb3\\xa9" << "\\xed\\xb3\\xa9";
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xf4\\x90\\x80\\x80" << "\\xf4\\x90\\x80\\x80";
        // U+10080, a pair whose low half is the unit that holds 0x80: a
        // character, not a held byte.
        QTest::newRow("U+10080") << QByteArray("\xf0\x90\x82\x80") << QString::fromUtf8("\xf0\x90\x82\x80")
                                 << QString::fromUtf8("\xf0\x90\x82\x80");
    }
    void holdsEveryByteAndShowsTheOnesNoUtf8() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QString, reversible);
        const QString name = FileNameFromBytes(bytes);
        QCOMPARE(FileNameBytes(name), bytes);
        QCOMPARE(ShownFileName(name), shown);
        QCOMPARE(ReversibleFileName(name), reversible);
    }

    // Any bytes at all come back as they went in.
    void anyBytesComeBack() {
        QRandomGenerator random(301);
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes(static_cast<qsizetype>(random.bounded(12)), '\0');
            for (char& b : bytes) b = static_cast<char>(random.bounded(1, 256));
            QCOMPARE(FileNameBytes(FileNameFromBytes(bytes)), bytes);
        }
    }

    // A name Qt made gives the bytes Qt would open.
    void aNameQtMadeGivesQtsBytes() {
        const QString name = QString::fromUtf8("dossier/café \xf0\x9f\x98\x80.png");
        QCOMPARE(FileNameBytes(name), QFile::encodeName(name));
    }

    // A dropped file's URL writes the bytes of a name that is no UTF-8 as
    // %XX escapes, which QUrl's toLocalFile() makes U+FFFD.
    void aFileUrlGivesItsNamesBytes_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Latin-1") << QUrl("file:///pictures/caf%E9.pbm") << QByteArray("/pictures/caf\xe9.pbm");
        QTest::newRow("UTF-8 and a space") << QUrl("file:///pictures/caf%C3%A9%20x.pbm") << QByteArray("/pictures/caf\xc3\xa9 x.pbm");
        QTest::newRow("a percent sign") << QUrl("file:///pictures/100%25.png") << QByteArray("/pictures/100%.png");
        QTest::newRow("another host") << QUrl("file://host/share/a.png") << QByteArray("//host/share/a.png");
    }
    void aFileUrlGivesItsNamesBytes() {
        QFETCH(QUrl, url);
        QFETCH(QByteArray, bytes);
        QCOMPARE(FileNameBytes(FileNameOfUrl(url)), bytes);
    }
};

QTEST_MAIN(FileNameBytesTest)
#include "file_name_bytes_test.moc"
