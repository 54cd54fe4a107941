#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "files/file_name_bytes.h"
#include "core/picture/user_error.h"
#include "files/folder_names.h"

namespace {

// Makes an empty file whose name is these bytes, in dir.
void Touch(const QTemporaryDir& dir, const QByteArray& name) {
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY2(fd >= 0, path.constData());
    close(fd);
}

}  // namespace

class FolderNamesTest : public QObject {
    Q_OBJECT

private slots:
    // Every name comes back with its bytes, those that are no UTF-8 too.
    void listsTheNamesBytes() {
        QTemporaryDir dir;
        Touch(dir, "caf\xe9.png");
        Touch(dir, "plain.png");
        QStringList names;
        for (const QString& name : FolderNames(dir.path())) names << QString::fromLatin1(FileNameBytes(name).toPercentEncoding());
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QStringList{"caf%E9.png", "plain.png"}));
        QVERIFY(FolderNames(dir.filePath("none")).isEmpty());
    }

    // In the order of the bytes, whatever the locale and the file system
    // say: capitals before small letters, a name that is no UTF-8 by its
    // bytes, and nothing for a folder that is not there.
    void sortsTheNamesByTheirBytes() {
        QTemporaryDir dir;
        for (const char* name : {"b.png", "caf\xe9.png", "\xc3\xa9t\xc3\xa9.png", "a.png", "Z.png", "cafe.png", "B.png"}) Touch(dir, name);
        QStringList names;
        for (const QByteArray& name : SortedFolderNames(dir.path())) names << QString::fromLatin1(name.toPercentEncoding());
        QCOMPARE(names, (QStringList{"B.png", "Z.png", "a.png", "b.png", "cafe.png", "caf%E9.png", "%C3%A9t%C3%A9.png"}));
        // A folder that cannot be listed is never taken for an empty one.
        QVERIFY_THROWS_EXCEPTION(TUserError, SortedFolderNames(dir.filePath("none")));
    }

    // What a file dialog gives back for a name that is no UTF-8 (its odd
    // bytes U+FFFD) leads to the one file it was made from, and nowhere
    // else when that is not clear.
    void findsTheFileADecodedNameCameFrom_data() {
        QTest::addColumn<QByteArrayList>("files");  // in the folder
        QTest::addColumn<QString>("asked");         // the name given
        QTest::addColumn<QByteArray>("found");      // the name taken, as bytes
        const QString decoded = "caf" + QString(QChar::ReplacementCharacter) + ".png";
        QTest::newRow("one such file") << QByteArrayList{"caf\xe9.png", "cafe.png"} << decoded << QByteArray("caf\xe9.png");
        QTest::newRow("two look the same") << QByteArrayList{"caf\xe9.png", "caf\xe8.png"} << decoded << decoded.toUtf8();
        QTest::newRow("none") << QByteArrayList{"cafe.png"} << decoded << decoded.toUtf8();
        QTest::newRow("the replacement character itself")
            << QByteArrayList{decoded.toUtf8(), "caf\xe9.png"} << decoded << decoded.toUtf8();
        QTest::newRow("a plain name") << QByteArrayList{"caf\xe9.png", "cafe.png"} << QString("cafe.png") << QByteArray("cafe.png");
    }
    void findsTheFileADecodedNameCameFrom() {
        QFETCH(QByteArrayList, files);
        QFETCH(QString, asked);
        QFETCH(QByteArray, found);
        QTemporaryDir dir;
        for (const QByteArray& name : files) Touch(dir, name);
        QCOMPARE(FileNameBytes(FileOnDisk(dir.filePath(asked))), QFile::encodeName(dir.path()) + '/' + found);
    }
};

QTEST_MAIN(FolderNamesTest)
#include "folder_names_test.moc"
