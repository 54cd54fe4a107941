/*
 * Words a file's type from its mode bits; the full reason adds FileKind's phrase for all but
 * folders.
 */
#include "files/file_kind.h"

#include <sys/stat.h>

const char* FileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    // Regular files and symbolic links end here too.
    return "neither a file nor a folder";
}

std::string NotReadableReason(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    return std::string("not a regular file (") + FileKind(mode) + ")";
}
