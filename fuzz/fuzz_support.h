// What every fuzz target does first: headless Allegro in a scratch
// directory, and the input written as the file the game opens by name.
#ifndef QB_FUZZ_SUPPORT_H
#define QB_FUZZ_SUPPORT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "headless.h"

namespace qbfuzz {

inline void startInScratchDir()
{
    qbtest::headless();
    char dir[] = "/tmp/qbfuzzXXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
}

inline void writeInput(const char *name, const uint8_t *data, size_t size)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        std::abort();
    if (size && write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    close(fd);
}

}  // namespace qbfuzz

#endif
