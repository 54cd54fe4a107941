// What `--find` may hold at once: the picture's 4 bytes a pixel, 16 bytes a
// square found, and 40 MiB. Each case runs the program in a child process
// and reads its peak of resident memory from the system once it has ended:
// pictures with one very long row (a PNG's rows inflated and undone in
// pieces, a bitmap's read in pieces), a bitmap on standard input (decoded as
// it comes, never held whole) and the marked page of a noisy picture
// (written as it is encoded). The pictures are made here, wide but small on
// disk: PNGs of rows that compress to almost nothing, bitmaps written
// straight into the program's standard input.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <random>
#include <vector>

#include <zlib.h>

namespace {

using TBytes = std::vector<std::uint8_t>;
// Writes a picture's bytes to a descriptor: into a file, or into the
// program's standard input as it reads.
using TFeed = std::function<bool(int fd)>;

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void AppendBig32(TBytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AppendLittle(TBytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> 8 * i));
}

void AppendChunk(TBytes& png, const char* type, const TBytes& data) {
    AppendBig32(png, static_cast<std::uint32_t>(data.size()));
    TBytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    AppendBig32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG of height rows of width pixels, each row filter 0 and every sample
// byte value, deflated a piece at a time: a row of 80 MB is a file of 80 KB.
TFeed PngOfRows(int width, int height, std::uint8_t colourType, int depth, std::uint8_t value) {
    return [=](int fd) {
        const int channels = colourType == 2 ? 3 : colourType == 6 ? 4 : colourType == 4 ? 2 : 1;
        const std::size_t rowBytes = static_cast<std::size_t>(width) * channels * depth / 8;
        z_stream z{};
        if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) return false;
        TBytes zlib, out(1 << 16), piece(1 << 20, value);
        auto deflateSome = [&](std::uint8_t* in, std::size_t size, int flush) {
            z.next_in = in;
            z.avail_in = static_cast<uInt>(size);
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, flush);
                zlib.insert(zlib.end(), out.data(), z.next_out);
            } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
        };
        for (int y = 0; y < height; ++y) {
            std::uint8_t filter = 0;
            deflateSome(&filter, 1, Z_NO_FLUSH);
            for (std::size_t at = 0; at < rowBytes; at += piece.size())
                deflateSome(piece.data(), std::min(piece.size(), rowBytes - at), Z_NO_FLUSH);
        }
        deflateSome(nullptr, 0, Z_FINISH);
        deflateEnd(&z);
        TBytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ihdr;
        AppendBig32(ihdr, static_cast<std::uint32_t>(width));
        AppendBig32(ihdr, static_cast<std::uint32_t>(height));
        ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(depth), colourType, 0, 0, 0});
        AppendChunk(png, "IHDR", ihdr);
        AppendChunk(png, "IDAT", zlib);
        AppendChunk(png, "IEND", {});
        return WriteAll(fd, png.data(), png.size());
    };
}

// A bitmap of bits 24 or 32, top-down rows; each row's bytes from row, or
// random bytes (noise: a page whose PNG hardly shrinks) for none.
TFeed Bitmap(int width, int height, int bits, std::uint8_t value, bool noise = false) {
    return [=](int fd) {
        const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
        TBytes head{'B', 'M'};
        AppendLittle(head, static_cast<std::uint32_t>(54 + rowBytes * static_cast<std::size_t>(height)), 4);
        AppendLittle(head, 0, 4);
        AppendLittle(head, 54, 4);
        AppendLittle(head, 40, 4);
        AppendLittle(head, static_cast<std::uint32_t>(width), 4);
        AppendLittle(head, static_cast<std::uint32_t>(-height), 4);
        AppendLittle(head, 1, 2);
        AppendLittle(head, static_cast<std::uint32_t>(bits), 2);
        AppendLittle(head, 0, 4);
        AppendLittle(head, static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(height)), 4);
        for (int i = 0; i < 4; ++i) AppendLittle(head, 0, 4);
        if (!WriteAll(fd, head.data(), head.size())) return false;
        std::mt19937 random(5);
        TBytes piece(std::min<std::size_t>(rowBytes, 1 << 20), value);
        for (int y = 0; y < height; ++y)
            for (std::size_t at = 0; at < rowBytes; at += piece.size()) {
                if (noise)
                    for (std::uint8_t& byte : piece) byte = static_cast<std::uint8_t>(random());
                if (!WriteAll(fd, piece.data(), std::min(piece.size(), rowBytes - at))) return false;
            }
        return true;
    };
}

struct TMeasured {
    int status = -1;
    std::uint64_t peakBytes = 0;
    QByteArray err;
};

// Runs the program in dir with arguments, input written into its standard
// input (none: /dev/null), and reads the most memory it held at once.
TMeasured RunMeasured(const QString& dir, const QStringList& arguments, const TFeed& input) {
    std::vector<QByteArray> args{BLACKSQUARES_PROGRAM};
    for (const QString& a : arguments) args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray errPath = QDir(dir).filePath("stderr.txt").toLocal8Bit(), dirPath = dir.toLocal8Bit();
    int ends[2] = {-1, -1};
    if (input && pipe(ends) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        const int in = input ? ends[0] : open("/dev/null", O_RDONLY);
        const int out = open("/dev/null", O_WRONLY), err = open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(dirPath.constData()) != 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (input) close(ends[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (input) {
        close(ends[0]);
        // The program may stop reading early (a refusal): its pipe then
        // fails the write instead of ending the test.
        const sighandler_t previous = signal(SIGPIPE, SIG_IGN);
        input(ends[1]);
        close(ends[1]);
        signal(SIGPIPE, previous);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return {};
    QFile err(QString::fromLocal8Bit(errPath));
    err.open(QIODevice::ReadOnly);
    return {WEXITSTATUS(status), static_cast<std::uint64_t>(usage.ru_maxrss) * 1024, err.readAll()};
}

}  // namespace

Q_DECLARE_METATYPE(TFeed)

class MemoryBoundTest : public QObject {
    Q_OBJECT

private slots:
    void PeakStaysWithinTheBound_data();
    void PeakStaysWithinTheBound();
};

void MemoryBoundTest::PeakStaysWithinTheBound_data() {
    QTest::addColumn<TFeed>("file");   // written to picture.png or picture.bmp first
    QTest::addColumn<TFeed>("input");  // written to standard input as the program runs
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qint64>("pixels");

    const TFeed none;
    // Before: two rows of 80 MB beside a surface of 40 MB.
    QTest::newRow("16-bit RGBA PNG, one row of 10 M pixels")
        << PngOfRows(10'000'000, 1, 6, 16, 0x80) << none << QStringList{"--find", "picture.png"} << qint64{10'000'000};
    // The row above is kept at the end of the surface's last row.
    QTest::newRow("RGB PNG, two rows of 20 M pixels")
        << PngOfRows(20'000'000, 2, 2, 8, 0xFF) << none << QStringList{"--find", "picture.png"} << qint64{40'000'000};
    QTest::newRow("16-bit grey and alpha PNG, three rows of 10 M pixels")
        << PngOfRows(10'000'000, 3, 4, 16, 0xC0) << none << QStringList{"--find", "picture.png"} << qint64{30'000'000};
    // Before: a strip of a whole row, 120 MB.
    QTest::newRow("32-bit bitmap, one row of 30 M pixels, on standard input")
        << none << Bitmap(30'000'000, 1, 32, 0xFF) << QStringList{"--find", "-"} << qint64{30'000'000};
    // Before: the 75 MB file held whole (and the buffer it grew in) beside the picture.
    QTest::newRow("24-bit bitmap of 5,000 x 5,000 on standard input")
        << none << Bitmap(5000, 5000, 24, 0xFF) << QStringList{"--find", "-"} << qint64{25'000'000};
    // Before: the page's PNG, some 75 MB of noise, held whole.
    QTest::newRow("the marked page of a 5,000 x 5,000 noise bitmap")
        << none << Bitmap(5000, 5000, 24, 0, true) << QStringList{"--find", "--marked", "marked", "-"} << qint64{25'000'000};
}

void MemoryBoundTest::PeakStaysWithinTheBound() {
    QFETCH(TFeed, file);
    QFETCH(TFeed, input);
    QFETCH(QStringList, arguments);
    QFETCH(qint64, pixels);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("marked"));
    if (file) {
        QFile picture(dir.filePath(arguments.last()));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        QVERIFY(file(picture.handle()));
    }
    const TMeasured run = RunMeasured(dir.path(), arguments, input);
    QVERIFY2(run.status == 0, run.err.constData());
    const std::uint64_t bound = 4 * static_cast<std::uint64_t>(pixels) + (40u << 20);
#ifdef BLACKSQUARES_SANITIZED
    // The sanitizers' shadow and their store of freed blocks are memory of
    // their own: the program ran, its peak means nothing here.
    qInfo("peak %llu MiB (bound %llu MiB), under the sanitizers", static_cast<unsigned long long>(run.peakBytes >> 20),
          static_cast<unsigned long long>(bound >> 20));
#else
    QVERIFY2(run.peakBytes <= bound, qPrintable(QString("peak %1 MiB, bound %2 MiB").arg(run.peakBytes >> 20).arg(bound >> 20)));
#endif
}

QTEST_MAIN(MemoryBoundTest)
#include "memory_bound_test.moc"
