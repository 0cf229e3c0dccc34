// Any bytes as "quohelp.txt": every page the viewer can ask for is read and
// drawn line by line on the (memory) screen.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "headless.h"
#include "shell/help.h"
#include "state/state.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qbtest::headless();
    char dir[] = "/tmp/qbfuzzXXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int fd = open("quohelp.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        std::abort();
    if (size && write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    close(fd);

    for (int section = 2; section <= 12; section++) {
        qb::readPage(section);
        qb::showHelp(section);
    }
    return 0;
}
