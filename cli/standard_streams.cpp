/*
 * Keeps descriptors 0 to 2 occupied from the start of the program, and turns stdio failures into
 * errno values that a caller can report.
 */
#include "cli/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void OpenClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free descriptor: fd itself, as those below it are open by now.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened == -1 || opened == fd) continue;
        dup2(opened, fd);
        close(opened);
    }
}

int PutLine(std::FILE* stream, const std::string& line) {
    // Cleared first, so that a nonzero value below was set during this call; a failure that sets
    // none is given as EIO.
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), stream) == line.size() && std::fputc('\n', stream) != EOF) return 0;
    return errno != 0 ? errno : EIO;
}

int Flush(std::FILE* stream) {
    errno = 0;
    if (std::fflush(stream) == 0 && !std::ferror(stream)) return 0;
    return errno != 0 ? errno : EIO;
}
