#include "platform/i_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qb {

int open(const char *path, int flags, int mode)
{
    // O_NONBLOCK only so that opening a FIFO cannot hang the game before it
    // is refused; regular files ignore it, and it is taken off again.
    int fd = ::open(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = why;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace qb
