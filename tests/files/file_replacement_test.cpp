#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_replacement.h"
#include "tests/files/file_bytes.h"
#include "tests/support/reason.h"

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
    QByteArray source;             // kLink, kRename
};

bool recording = false;
std::vector<TCall> calls;
int injectedLinkError = 0;  // an errno that linkat gives instead of linking through /proc; 0: none
int injectedHardLinkError = 0;  // an errno that linkat gives instead of any other link; 0: none
int signalOnSync = 0;  // a signal that fsync raises when it has synced a file with a name; 0: none
int injectedRenameError = 0;  // an errno that rename gives instead of renaming; 0: none

template <class TFunction>
TFunction* Real(const char* name) {
    return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, name));
}

void RecordSync(int fd) {
    struct stat info;
    if (recording && fstat(fd, &info) == 0) calls.push_back({TCall::kSync, info.st_ino, info.st_size, {}, {}});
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
    calls.push_back({kind, info.st_ino, 0, destination, path});
}

}  // namespace

extern "C" {
int fsync(int fd) noexcept {
    const int result = Real<int(int)>("fsync")(fd);
    if (result == 0) RecordSync(fd);
    struct stat info;
    if (signalOnSync != 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 0) raise(signalOnSync);
    return result;
}
int fdatasync(int fd) noexcept {
    const int result = Real<int(int)>("fdatasync")(fd);
    if (result == 0) RecordSync(fd);
    return result;
}
int linkat(int dir, const char* path, int dirTo, const char* to, int flags) noexcept {
    const bool throughProc = std::strncmp(path, "/proc/", 6) == 0;
    if (recording && (throughProc ? injectedLinkError : injectedHardLinkError) != 0) {
        errno = throughProc ? injectedLinkError : injectedHardLinkError;
        return -1;
    }
    RecordMove(TCall::kLink, dir, path, dirTo, to, flags & AT_SYMLINK_FOLLOW);
    return Real<int(int, const char*, int, const char*, int)>("linkat")(dir, path, dirTo, to, flags);
}
// Without /proc no descriptor has a name there either.
ssize_t readlink(const char* path, char* buffer, std::size_t size) noexcept {
    if (recording && injectedLinkError != 0 && std::strncmp(path, "/proc/self/fd/", 14) == 0) {
        errno = ENOENT;
        return -1;
    }
    return Real<ssize_t(const char*, char*, std::size_t)>("readlink")(path, buffer, size);
}
int rename(const char* path, const char* to) noexcept {
    if (recording && injectedRenameError != 0) {
        errno = injectedRenameError;
        return -1;
    }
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

// The user that the tests take when they run as root: "nobody".
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// What WriteNewFile writes: bytes held whole, as ReplaceFile takes them.
TFileContent Holding(const QByteArray& bytes) {
    return [bytes](int fd) { WriteAllTo(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))); };
}

}  // namespace

class FileReplacementTest : public QObject {
    Q_OBJECT

private slots:
    // A power cut at any moment must leave the old file or the whole new
    // one: the new file's bytes are on the disk (fsync) before the rename
    // or link that puts it where the old one was. For every way the save
    // goes: an unnamed file linked in (O_TMPFILE), a named one, and the
    // named one where the unnamed could not be linked (no /proc), written
    // once all the same; and a file written where nothing may be replaced
    // (WriteNewFile), both ways.
    void theNewFileIsOnTheDiskBeforeItTakesThePlace_data() {
        QTest::addColumn<bool>("unnamedFirst");
        QTest::addColumn<int>("linkFailure");
        QTest::addColumn<bool>("oldFile");  // there is a file to replace
        QTest::addColumn<bool>("newFile");  // WriteNewFile, not ReplaceFile
        QTest::newRow("unnamed, replacing") << true << 0 << true << false;
        QTest::newRow("unnamed, new") << true << 0 << false << false;
        QTest::newRow("named, replacing") << false << 0 << true << false;
        QTest::newRow("named, new") << false << 0 << false << false;
        QTest::newRow("unnamed not linked, named instead") << true << ENOENT << true << false;
        QTest::newRow("a new file, unnamed") << true << 0 << false << true;
        QTest::newRow("a new file, unnamed not linked") << true << ENOENT << false << true;
        QTest::newRow("a new file, no links at all (FAT)") << true << EPERM << false << true;
    }
    void theNewFileIsOnTheDiskBeforeItTakesThePlace() {
        QFETCH(bool, unnamedFirst);
        QFETCH(int, linkFailure);
        QFETCH(bool, oldFile);
        QFETCH(bool, newFile);
        QTemporaryDir dir;
        const QString path = dir.filePath("saved.bmp");
        if (oldFile) WriteBytes(path, "old contents");
        const QByteArray bytes(300000, 'n');

        calls.clear();
        injectedLinkError = linkFailure;
        injectedHardLinkError = linkFailure == EPERM ? EPERM : 0;
        recording = true;
        if (newFile) QCOMPARE(WriteNewFile(path, Holding(bytes), {}), path);
        else ReplaceFile(path, bytes, unnamedFirst);
        recording = false;
        injectedLinkError = injectedHardLinkError = 0;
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
        const auto whole = std::count_if(calls.begin(), calls.end(), [&](const TCall& call) {
            return call.kind == TCall::kSync && call.size == bytes.size();
        });
        QVERIFY2(whole == 1, "the file was written more than once");
        // The folder's entry is a write of its own: a save reported done
        // must not come back as the old file after a power cut.
        struct stat folder;
        QCOMPARE(stat(QFile::encodeName(dir.path()).constData(), &folder), 0);
        const bool folderSynced = std::any_of(inPlace, calls.end(), [&](const TCall& call) {
            return call.kind == TCall::kSync && call.inode == folder.st_ino;
        });
        QVERIFY2(folderSynced, "no fsync of the folder after the file took its place");

        const bool linked = std::any_of(calls.begin(), calls.end(), [](const TCall& call) {
            return call.kind == TCall::kLink && call.source.startsWith("/proc/");
        });
        if (unnamedFirst && linkFailure == 0 && !linked) QSKIP("this file system has no unnamed files (O_TMPFILE)");
        QCOMPARE(linked, unnamedFirst && linkFailure == 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"saved.bmp"});
    }

    // A file its owner made read-only is not replaced: the save fails with
    // the system's reason, and the file keeps its bytes and its mode. Root
    // may write to any file, so a test run as root saves as another user,
    // in a folder that user may write to: only the check refuses it there;
    // and as root itself, whom the system lets write, but who is refused
    // as well, since nobody may write the file.
    // Also another user's file that only its owner may write, in a folder
    // everyone may write: the folder would let the new file be renamed over
    // it, and only the check refuses.
    void aReadOnlyFileIsRefusedAndKept_data() {
        QTest::addColumn<bool>("unnamedFirst");
        QTest::addColumn<bool>("asRoot");
        QTest::addColumn<bool>("othersFile");
        QTest::newRow("unnamed") << true << false << false;
        QTest::newRow("named") << false << false << false;
        QTest::newRow("unnamed, by root") << true << true << false;
        QTest::newRow("named, by root") << false << true << false;
        QTest::newRow("another user's, unnamed") << true << false << true;
        QTest::newRow("another user's, named") << false << false << true;
    }
    void aReadOnlyFileIsRefusedAndKept() {
        QFETCH(bool, unnamedFirst);
        QFETCH(bool, asRoot);
        QFETCH(bool, othersFile);
        if ((asRoot || othersFile) && geteuid() != 0) QSKIP("the tests do not run as root");
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.bmp");
        WriteBytes(path, "old contents");
        const QByteArray name = QFile::encodeName(path);
        const mode_t mode = othersFile ? 0644 : 0444;
        QCOMPARE(chmod(name.constData(), mode), 0);
        const bool root = geteuid() == 0 && !asRoot;  // root, becoming another user
        if (othersFile) {
            QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);  // root's file stays root's
        } else if (root) {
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
        QCOMPARE(info.st_mode & 07777, mode);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"kept.bmp"});
    }

    // A rename into place that fails leaves the old file and nothing beside it.
    void aFailedRenameLeavesNoNewFile_data() {
        QTest::addColumn<bool>("unnamedFirst");
        QTest::newRow("unnamed") << true;
        QTest::newRow("named") << false;
    }
    void aFailedRenameLeavesNoNewFile() {
        QFETCH(bool, unnamedFirst);
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.png");
        WriteBytes(path, "old contents");
        recording = true;
        injectedRenameError = EIO;
        const QString why = Reason([&] { ReplaceFile(path, "new contents", unnamedFirst); });
        injectedRenameError = 0;
        recording = false;
        calls.clear();
        QCOMPARE(why, QString::fromLocal8Bit(std::strerror(EIO)));
        QCOMPARE(FileBytes(path), QByteArray("old contents"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"kept.png"});
    }

    // Where the new file has a name while it is written (no /proc), a
    // signal that ends the program removes it first, and the old file is
    // kept; a signal that was ignored stays ignored, and the save goes on.
    void aSignalThatEndsTheProgramLeavesNoNamedFile_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ignored");
        const std::pair<const char*, int> ending[] = {
            {"SIGINT", SIGINT},     {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},   {"SIGQUIT", SIGQUIT},
            {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM}, {"SIGPIPE", SIGPIPE},
            {"SIGXFSZ", SIGXFSZ},   {"SIGXCPU", SIGXCPU},     {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
            {"SIGIO", SIGIO},       {"SIGPWR", SIGPWR},       {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX}};
        for (const auto& [name, signal] : ending) QTest::newRow(name) << signal << false;
        QTest::newRow("SIGUSR1 ignored") << SIGUSR1 << true;
        QTest::newRow("SIGPIPE ignored") << SIGPIPE << true;
    }
    void aSignalThatEndsTheProgramLeavesNoNamedFile() {
        QFETCH(int, signal);
        QFETCH(bool, ignored);
        QTemporaryDir dir;
        const QString path = dir.filePath("saved.bmp");
        WriteBytes(path, "old contents");
        const QByteArray bytes(300000, 'n');
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // As the program starts: the signal at its default (or ignored)
            // and not blocked; no core dumped.
            const struct rlimit noCore {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            struct sigaction action {};
            action.sa_handler = ignored ? SIG_IGN : SIG_DFL;
            sigaction(signal, &action, nullptr);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            recording = true;
            injectedLinkError = ENOENT;  // no /proc: the file is written under a name
            signalOnSync = signal;  // arrives once the named file is written whole, before it is renamed
            try {
                ReplaceFile(path, bytes);
            } catch (const TUserError&) {
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        if (ignored) {
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            QCOMPARE(FileBytes(path), bytes);
        } else {
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == signal, "the signal did not end the program");
            QCOMPARE(FileBytes(path), QByteArray("old contents"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"saved.bmp"});
    }

    // A new file never takes the place of what is at its name, a link
    // (nor what it leads to), a FIFO (never opened) or a file: it goes to
    // the next name given, both where it is written unnamed and where it is
    // written under a name of its own (no /proc), moved to its name where
    // the file system has no hard links.
    void aNewFileReplacesNothing_data() {
        QTest::addColumn<QString>("there");  // at "page.png": "file", "link", "dangling link", "FIFO"
        QTest::addColumn<int>("linkFailure");
        for (const char* there : {"file", "link", "dangling link", "FIFO"}) {
            QTest::addRow("%s, unnamed", there) << QString(there) << 0;
            QTest::addRow("%s, no /proc", there) << QString(there) << ENOENT;
            QTest::addRow("%s, no links at all (FAT)", there) << QString(there) << EPERM;
        }
    }
    void aNewFileReplacesNothing() {
        QFETCH(QString, there);
        QFETCH(int, linkFailure);
        QTemporaryDir dir;
        const QByteArray page = QFile::encodeName(dir.filePath("page.png"));
        const QString aside = dir.filePath("aside.png");
        if (there == "file") WriteBytes(dir.filePath("page.png"), "old contents");
        if (there == "link" || there == "dangling link") QCOMPARE(symlink("aside.png", page.constData()), 0);
        if (there == "link") WriteBytes(aside, "old contents");
        if (there == "FIFO") QCOMPARE(mkfifo(page.constData(), 0644), 0);
        // page-2.png is taken too, between the first try and the second.
        QStringList names{dir.filePath("page-2.png"), dir.filePath("page-3.png")};
        const auto next = [&] {
            if (names.size() == 2) WriteBytes(names[0], "taken meanwhile");
            return names.takeFirst();
        };

        injectedLinkError = linkFailure;
        injectedHardLinkError = linkFailure == EPERM ? EPERM : 0;
        recording = true;
        const QString written = WriteNewFile(dir.filePath("page.png"), Holding("new contents"), next);
        recording = false;
        injectedLinkError = injectedHardLinkError = 0;
        QCOMPARE(written, dir.filePath("page-3.png"));
        QCOMPARE(FileBytes(written), QByteArray("new contents"));
        QCOMPARE(FileBytes(dir.filePath("page-2.png")), QByteArray("taken meanwhile"));
        const QFileInfo info(dir.filePath("page.png"));
        QCOMPARE(info.isSymLink(), there.contains("link"));
        if (there == "file") QCOMPARE(FileBytes(dir.filePath("page.png")), QByteArray("old contents"));
        if (there == "link") QCOMPARE(FileBytes(aside), QByteArray("old contents"));
        QCOMPARE(QFileInfo::exists(aside), there == "link");
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
                 there == "link" ? 4 : 3);
    }

    // A name as long as a name may be (255 bytes) is saved, though the new
    // file's temporary name would be longer.
    void theLongestNameIsSaved_data() {
        QTest::addColumn<bool>("unnamedFirst");
        QTest::addColumn<int>("linkFailure");
        QTest::addColumn<bool>("newFile");
        QTest::newRow("replaced, unnamed") << true << 0 << false;
        QTest::newRow("replaced, named") << false << 0 << false;
        QTest::newRow("new, unnamed") << true << 0 << true;
        QTest::newRow("new, no /proc") << true << ENOENT << true;
    }
    void theLongestNameIsSaved() {
        QFETCH(bool, unnamedFirst);
        QFETCH(int, linkFailure);
        QFETCH(bool, newFile);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString(251, 'x') + ".png");
        injectedLinkError = linkFailure;
        recording = true;
        try {
            if (newFile) WriteNewFile(path, Holding("new contents"), {});
            else ReplaceFile(path, "new contents", unnamedFirst);
        } catch (const TUserError& e) {
            QFAIL(e.what());
        }
        recording = false;
        injectedLinkError = 0;
        QCOMPARE(FileBytes(path), QByteArray("new contents"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 1);
    }
};

QTEST_MAIN(FileReplacementTest)
#include "file_replacement_test.moc"
