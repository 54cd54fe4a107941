#include "files/regular_file.h"

#include "files/not_a_picture.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/picture/user_error.h"
#include "files/file_kind.h"

namespace {

std::string ReasonForOpenError(const std::string& path, int error) {
    switch (error) {
    case ENOENT: {
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return "the link leads to no file";
        return "no such file";
    }
    case ENOTDIR: return "no such file (a part of the path is not a folder)";
    case ELOOP: return "the links lead around in a loop";
    case ENAMETOOLONG: return "the name is too long";
    default: {
        // A socket cannot be opened at all (ENXIO): say what it is.
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
            return NotReadableReason(info.st_mode);
        return std::strerror(error);
    }
    }
}

// Files of /proc and /sys say they are regular and 0 bytes long, then yield
// endless or changing text.
bool OnKernelFileSystem(int descriptor) {
    struct statfs fs {};
    if (::fstatfs(descriptor, &fs) != 0) return false;
    return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC;
}

}  // namespace

// O_NONBLOCK: opening a FIFO does not wait for a writer; O_NOCTTY: a
// terminal named as a picture does not become ours.
TRegularFile::TRegularFile(const std::string& path)
    : descriptor_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {
    if (!descriptor_.IsOpen()) throw TUserError(ReasonForOpenError(path, errno));
    struct stat info {};
    if (::fstat(descriptor_.Get(), &info) != 0) throw TUserError(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw TUserError(NotReadableReason(info.st_mode));
    if (OnKernelFileSystem(descriptor_.Get())) throw TUserError("not a regular file (a file of the system's kernel)");
    if (info.st_size == 0) throw TNotAPicture("the file is empty");  // nothing in it to be any picture
    // Reads of a regular file never wait anyway; later ones should block as usual.
    ::fcntl(descriptor_.Get(), F_SETFL, ::fcntl(descriptor_.Get(), F_GETFL) & ~O_NONBLOCK);
    size_ = static_cast<std::uint64_t>(info.st_size);
}
