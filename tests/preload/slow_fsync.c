/* fsync() that takes its time for the game's new score files, loaded with
 * LD_PRELOAD: a flush of a file whose name starts ".quorbil-write-" waits
 * QB_FSYNC_DELAY_MS milliseconds first, so that a test can act while a
 * score write-back is under way. Every other flush is the C library's. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int fsync(int fd)
{
    static int (*real)(int) = NULL;
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    const char *delay = getenv("QB_FSYNC_DELAY_MS");
    if (n > 0 && delay) {
        path[n] = '\0';
        const char *name = strrchr(path, '/');
        if (name && strncmp(name + 1, ".quorbil-write-", 15) == 0) {
            long ms = atol(delay);
            struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
            while (nanosleep(&wait, &wait) != 0)
                ;
        }
    }
    return real(fd);
}
