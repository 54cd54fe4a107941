// Standard input is read whole up to its limit: exactly the limit is read
// byte for byte, one byte more is refused with the reason, from a pipe (whose
// buffer grows as bytes come, past its first 64 KB) and from a file (refused
// by its size, before a byte is read).

#include <QRandomGenerator>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "core/picture/user_error.h"
#include "files/picture_input.h"

namespace {

QByteArray RandomBytes(qsizetype size) {
    QRandomGenerator random(static_cast<quint32>(size));
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random.generate());
    return bytes;
}

// bytes through a pipe, written by a thread in pieces of an odd size while
// ReadAllOf reads them; or from a file.
QByteArray ReadThroughPipe(const QByteArray& bytes, std::int64_t limit) {
    int ends[2];
    if (pipe(ends) != 0) qFatal("no pipe");
    std::thread writer([&bytes, in = ends[1]] {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = write(in, bytes.constData() + at, static_cast<std::size_t>(std::min<qsizetype>(4093, bytes.size() - at)));
            if (n <= 0) break;  // the reader gave up: it closed its end
            at += n;
        }
        close(in);
    });
    struct TCloseAndJoin {
        int out;
        std::thread& writer;
        ~TCloseAndJoin() {
            close(out);
            writer.join();
        }
    } closeAndJoin{ends[0], writer};
    return ReadAllOf(ends[0], limit);
}

// offset: where the file was left, read or refused.
QByteArray ReadFromFile(const QByteArray& bytes, std::int64_t limit, off_t& offset) {
    FILE* file = std::tmpfile();
    if (!file || std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file) != static_cast<std::size_t>(bytes.size()))
        qFatal("no file");
    std::fflush(file);
    lseek(fileno(file), 0, SEEK_SET);
    struct TClose {
        FILE* file;
        off_t& offset;
        ~TClose() {
            offset = lseek(fileno(file), 0, SEEK_CUR);
            std::fclose(file);
        }
    } closeFile{file, offset};
    return ReadAllOf(fileno(file), limit);
}

}  // namespace

class PictureInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }  // a writer whose reader stopped gets an error, not a signal

    void readsUpToItsLimitAndRefusesOneByteMore_data() {
        QTest::addColumn<bool>("fromPipe");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qsizetype>("size");
        // Limits about the pipe's first buffer of 64 KB and its doublings.
        for (const bool fromPipe : {true, false})
            for (const qint64 limit : {65535, 65536, 65537, 100000, 262144})
                for (const qsizetype size : {limit, limit + 1})
                    QTest::addRow("%s, limit %lld, %lld bytes", fromPipe ? "pipe" : "file", limit, static_cast<long long>(size))
                        << fromPipe << limit << size;
    }
    void readsUpToItsLimitAndRefusesOneByteMore() {
        QFETCH(bool, fromPipe);
        QFETCH(qint64, limit);
        QFETCH(qsizetype, size);
        const QByteArray bytes = RandomBytes(size);
        off_t offset = -1;
        try {
            const QByteArray read = fromPipe ? ReadThroughPipe(bytes, limit) : ReadFromFile(bytes, limit, offset);
            QVERIFY2(size <= limit, qPrintable(QString("took %1 of its %2 bytes").arg(read.size()).arg(size)));
            QVERIFY(read == bytes);
        } catch (const TUserError& e) {
            QVERIFY2(size > limit, e.what());
            QCOMPARE(QString(e.what()), QString("more than %1 bytes, larger than the largest picture").arg(limit));
            if (!fromPipe) QCOMPARE(offset, off_t{0});  // a file that says it is too large is not read at all
        }
    }
};

QTEST_MAIN(PictureInputTest)
#include "picture_input_test.moc"
