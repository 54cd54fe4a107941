#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"

// The calls that decide what a power cut leaves behind are recorded as the
// saving code makes them: this program's own definitions of them come
// before the C library's, record the call and pass it on. Nothing of the
// code under test changes for it.
namespace {

// One call, with the file it was about: the inode, and for a sync the
// size it made lasting.
struct TCall {
    enum TKind { kSync, kLink, kRename } kind;
    ino_t inode = 0;
    off_t size = 0;                // kSync
    QByteArray destination;        // kLink, kRename
};

bool recording = false;
std::vector<TCall> calls;
int injectedLinkError = 0;  // an errno that linkat gives instead of linking; 0: none

template <class TFunction>
TFunction* Real(const char* name) {
    return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, name));
}

void RecordSync(int fd) {
    struct stat info;
    if (recording && fstat(fd, &info) == 0) calls.push_back({TCall::kSync, info.st_ino, info.st_size, {}});
}

// What is at path (in dir) now, about to be linked or renamed elsewhere.
void RecordMove(TCall::TKind kind, int dir, const char* path, int dirTo, const char* to, bool follow) {
    struct stat info;
    if (!recording || fstatat(dir, path, &info, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return;
    QByteArray destination(to);
    if (dirTo != AT_FDCWD && !destination.startsWith('/')) {
        char folder[PATH_MAX + 1] = {};
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(dirTo);
        if (readlink(self.constData(), folder, PATH_MAX) > 0) destination = QByteArray(folder) + '/' + destination;
    }
    calls.push_back({kind, info.st_ino, 0, destination});
}

}  // namespace

extern "C" {
int fsync(int fd) noexcept {
    const int result = Real<int(int)>("fsync")(fd);
    if (result == 0) RecordSync(fd);
    return result;
}
int fdatasync(int fd) noexcept {
    const int result = Real<int(int)>("fdatasync")(fd);
    if (result == 0) RecordSync(fd);
    return result;
}
int linkat(int dir, const char* path, int dirTo, const char* to, int flags) noexcept {
    if (recording && injectedLinkError != 0) {
        errno = injectedLinkError;
        return -1;
    }
    RecordMove(TCall::kLink, dir, path, dirTo, to, flags & AT_SYMLINK_FOLLOW);
    return Real<int(int, const char*, int, const char*, int)>("linkat")(dir, path, dirTo, to, flags);
}
int rename(const char* path, const char* to) noexcept {
    RecordMove(TCall::kRename, AT_FDCWD, path, AT_FDCWD, to, false);
    return Real<int(const char*, const char*)>("rename")(path, to);
}
int renameat(int dir, const char* path, int dirTo, const char* to) noexcept {
    RecordMove(TCall::kRename, dir, path, dirTo, to, false);
    return Real<int(int, const char*, int, const char*)>("renameat")(dir, path, dirTo, to);
}
int renameat2(int dir, const char* path, int dirTo, const char* to, unsigned flags) noexcept {
    RecordMove(TCall::kRename, dir, path, dirTo, to, false);
    return Real<int(int, const char*, int, const char*, unsigned)>("renameat2")(dir, path, dirTo, to, flags);
}
}

namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The user that the tests take when they run as root: "nobody".
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

}  // namespace

class FileReplacementTest : public QObject {
    Q_OBJECT

private slots:
    // A power cut at any moment must leave the old file or the whole new
    // one: the new file's bytes are on the disk (fsync) before the rename
    // or link that puts it where the old one was. For every way the save
    // goes: an unnamed file linked in (O_TMPFILE), a named one, and the
    // named one after the unnamed could not be linked (no /proc).
    void theNewFileIsOnTheDiskBeforeItTakesThePlace_data() {
        QTest::addColumn<bool>("unnamedFirst");
        QTest::addColumn<int>("linkFailure");
        QTest::addColumn<bool>("oldFile");  // there is a file to replace
        QTest::newRow("unnamed, replacing") << true << 0 << true;
        QTest::newRow("unnamed, new") << true << 0 << false;
        QTest::newRow("named, replacing") << false << 0 << true;
        QTest::newRow("named, new") << false << 0 << false;
        QTest::newRow("unnamed not linked, named instead") << true << ENOENT << true;
    }
    void theNewFileIsOnTheDiskBeforeItTakesThePlace() {
        QFETCH(bool, unnamedFirst);
        QFETCH(int, linkFailure);
        QFETCH(bool, oldFile);
        QTemporaryDir dir;
        const QString path = dir.filePath("saved.bmp");
        if (oldFile) WriteBytes(path, "old contents");
        const QByteArray bytes(300000, 'n');

        calls.clear();
        injectedLinkError = linkFailure;
        recording = true;
        ReplaceFile(path, bytes, unnamedFirst);
        recording = false;
        injectedLinkError = 0;
        QCOMPARE(FileBytes(path), bytes);

        struct stat info;
        QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
        const QByteArray target = QFile::encodeName(path);
        const auto inPlace = std::find_if(calls.begin(), calls.end(), [&](const TCall& call) {
            return call.kind != TCall::kSync && call.inode == info.st_ino && call.destination == target;
        });
        QVERIFY2(inPlace != calls.end(), "the file was not renamed or linked into its place");
        const bool synced = std::any_of(calls.begin(), inPlace, [&](const TCall& call) {
            return call.kind == TCall::kSync && call.inode == info.st_ino && call.size == bytes.size();
        });
        QVERIFY2(synced, "no fsync of the whole new file before it took the old one's place");

        const bool linked = std::any_of(calls.begin(), calls.end(), [](const TCall& call) { return call.kind == TCall::kLink; });
        if (unnamedFirst && linkFailure == 0 && !linked) QSKIP("this file system has no unnamed files (O_TMPFILE)");
        QCOMPARE(linked, unnamedFirst && linkFailure == 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"saved.bmp"});
    }

    // A file its owner made read-only is not replaced: the save fails with
    // the system's reason, and the file keeps its bytes and its mode. Root
    // may write to any file, so a test run as root saves as another user,
    // in a folder that user may write to: only the check refuses it there.
    void aReadOnlyFileIsRefusedAndKept_data() {
        QTest::addColumn<bool>("unnamedFirst");
        QTest::newRow("unnamed") << true;
        QTest::newRow("named") << false;
    }
    void aReadOnlyFileIsRefusedAndKept() {
        QFETCH(bool, unnamedFirst);
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.bmp");
        WriteBytes(path, "old contents");
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(chmod(name.constData(), 0444), 0);
        const bool root = geteuid() == 0;
        if (root) {
            QCOMPARE(chown(QFile::encodeName(dir.path()).constData(), kNobody, kNogroup), 0);
            QCOMPARE(chown(name.constData(), kNobody, kNogroup), 0);
        }
        int ends[2];
        QCOMPARE(pipe(ends), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(ends[0]);
            if (root && (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0)) _exit(3);
            try {
                ReplaceFile(path, "new contents", unnamedFirst);
            } catch (const TUserError& e) {
                const ssize_t written = write(ends[1], e.what(), std::strlen(e.what()));
                _exit(written > 0 ? 1 : 4);
            }
            _exit(0);
        }
        close(ends[1]);
        QByteArray reason;
        char buffer[256];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) reason.append(buffer, got);
        close(ends[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3) QSKIP("root here cannot become another user");
        QVERIFY2(WEXITSTATUS(status) == 1, "a read-only file was replaced");
        QCOMPARE(QString::fromUtf8(reason), QString::fromLocal8Bit(std::strerror(EACCES)));
        QCOMPARE(FileBytes(path), QByteArray("old contents"));
        struct stat info;
        QCOMPARE(stat(name.constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0444));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"kept.bmp"});
    }
};

QTEST_MAIN(FileReplacementTest)
#include "file_replacement_test.moc"
