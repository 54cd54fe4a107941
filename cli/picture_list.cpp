#include "cli/picture_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture/user_error.h"
#include "files/file_descriptor.h"
#include "files/file_name_bytes.h"
#include "files/folder_names.h"
#include "files/picture_input.h"
#include "files/file_kind.h"

namespace {

std::string ErrnoText() { return std::strerror(errno); }

QByteArray ReadAll(int fd) {
    return ReadAllUpTo(fd, kMaxListBytes, "more than " + std::to_string(kMaxListBytes) + " bytes, too long for a list of names");
}

void AddBeneath(const QString& folder, QStringList& names);

// The files beneath folder, or folder itself when it cannot be listed: it
// is never passed over in silence, its reading says it cannot be listed
// and why.
void AddFolder(const QString& folder, QStringList& names) {
    try {
        AddBeneath(folder, names);
    } catch (const TUserError&) {
        names.append(folder);
    }
}

// Throws TUserError, having added nothing, when folder cannot be listed.
void AddBeneath(const QString& folder, QStringList& names) {
    // The names as bytes (Qt would make those that are no UTF-8 U+FFFD,
    // naming files that do not exist), in byte order.
    const std::vector<QByteArray> entries = SortedFolderNames(folder);
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const QByteArray& entry : entries) {
        const QString path = prefix + FileNameFromBytes(entry);
        const QByteArray bytes = FileNameBytes(path);
        struct stat link {}, target {};
        if (lstat(bytes.constData(), &link) != 0) {
            names.append(path);  // gone meanwhile: its reading says so
        } else if (S_ISLNK(link.st_mode)) {
            // A link to a folder is not followed; one to a file is taken,
            // a broken one too, so that its reading names it as a failure.
            if (stat(bytes.constData(), &target) != 0 || !S_ISDIR(target.st_mode)) names.append(path);
        } else if (S_ISDIR(link.st_mode)) {
            AddFolder(path, names);
        } else {
            names.append(path);  // reading refuses what is not a regular file, FIFOs included, without waiting
        }
    }
}

}  // namespace

QStringList NamesInList(const QByteArray& bytes, bool nul) {
    const char end = nul ? '\0' : '\n';
    if (!nul && bytes.contains('\0')) throw TUserError("it holds a NUL byte: a list of names ended by NUL needs --null");
    // A list written on Windows ends every line in CR LF: the CR is the
    // line end's, not the name's. Only when every line ends so, so that a
    // name that ends in CR in a list of LF lines is kept whole.
    const bool crlf = !nul && bytes.contains('\n') && bytes.count("\r\n") == bytes.count('\n');
    // Name by name, without a list of every piece between two ends first:
    // a list of blank lines up to the limit would make tens of millions of
    // empty pieces, gigabytes for no file at all.
    QStringList names;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    for (qsizetype start = 0; start < size;) {
        if (data[start] == end) {  // an empty name: no file
            ++start;
            continue;
        }
        const auto* stop = static_cast<const char*>(std::memchr(data + start, end, static_cast<std::size_t>(size - start)));
        const char* name = data + start;
        const qsizetype length = (stop ? stop - data : size) - start;
        start += length + 1;
        const qsizetype nameLength = crlf && name[length - 1] == '\r' ? length - 1 : length;
        if (nameLength == 0) continue;  // a blank CR LF line
        const QString decoded = FileNameFromBytes(QByteArray(name, nameLength));
        names.append(decoded == "-" ? QStringLiteral("./-") : decoded);
    }
    return names;
}

QByteArray ReadList(const QString& file) {
    if (file == "-") return ReadAll(STDIN_FILENO);
    // Not blocking while opening: a FIFO with no writer would wait for one.
    const TFileDescriptor fd(open(FileNameBytes(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) throw TUserError(errno == ENOENT ? std::string("no such file") : ErrnoText());
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) throw TUserError(ErrnoText());
    if (S_ISDIR(info.st_mode)) throw TUserError("it is a folder, not a list of names");
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
        throw TUserError(std::string("it is ") + FileKind(info.st_mode) + ": a list of names is read from a regular file, a pipe or a FIFO");
    if (S_ISREG(info.st_mode) && info.st_size > kMaxListBytes)
        throw TUserError("more than " + std::to_string(kMaxListBytes) + " bytes, too long for a list of names");
    // Blocking again, so that a writer that pauses does not end the list
    // early; a FIFO that nobody has opened for writing still reads as empty.
    if (S_ISFIFO(info.st_mode)) fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return ReadAll(fd.Get());
}

bool IsFolder(const QString& name) {
    struct stat info {};
    return stat(FileNameBytes(name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QStringList WithFoldersExpanded(const QStringList& names, std::vector<bool>* beneath) {
    QStringList expanded;
    for (const QString& name : names) {
        // A folder named is searched even through a link: the user named it.
        const bool folder = name != "-" && IsFolder(name);
        if (folder) AddFolder(name, expanded);
        else expanded.append(name);
        if (beneath) beneath->resize(static_cast<std::size_t>(expanded.size()), folder);
    }
    return expanded;
}

TPixelSurface ReadListedPicture(const QString& name, bool recursive) {
    try {
        return ReadNamedPicture(name);
    } catch (const TUserError& e) {
        if (name == "-" || !IsFolder(name)) throw;
        throw TUserError(ListedReason(name, recursive, e.what()));
    }
}

std::string ListedReason(const QString& name, bool recursive, const std::string& reason) {
    if (name == "-" || !IsFolder(name)) return reason;
    if (!recursive) return reason + " (--recursive searches the files beneath it)";
    // WithFoldersExpanded left it: listing it failed, and fails again to say
    // why (unless it has just become listable).
    try {
        ListedFolderNames(name);
    } catch (const TUserError& listing) {
        return std::string("it is a folder that cannot be listed (") + listing.what() + ")";
    }
    return "it is a folder that could not be listed";
}
