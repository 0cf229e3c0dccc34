/* A gamepad on /dev/input/js0 for the real game under test, loaded with
 * LD_PRELOAD: it answers the kernel's joystick interface as a pad would.
 *
 *   QB_PAD          a file of struct js_event records the test appends to;
 *                   every open of the pad reads them from the start, each
 *                   descriptor on its own, as the kernel gives each its own
 *                   copy. Without it there is no pad.
 *   QB_PAD_AXES     number of axes (default 8)
 *   QB_PAD_BUTTONS  number of buttons (default 11)
 *   QB_PAD_HAT      the axis that is the D-pad's x, its y the next one
 *                   (default: the last two axes; -1 for none)
 *
 * When the file QB_PAD with ".gone" added exists, the pad has been pulled
 * out: reads and queries fail with ENODEV, as the kernel's do. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#define MAX_FDS 1024

static char isPad[MAX_FDS];

static int envInt(const char *name, int fallback)
{
    const char *s = getenv(name);
    return s && *s ? atoi(s) : fallback;
}

static int gone(void)
{
    const char *path = getenv("QB_PAD");
    char flag[4096];
    struct stat st;
    if (!path)
        return 1;
    snprintf(flag, sizeof flag, "%s.gone", path);
    return stat(flag, &st) == 0;
}

static int padFd(int fd) { return fd >= 0 && fd < MAX_FDS && isPad[fd]; }

int open(const char *path, int flags, ...)
{
    static int (*real)(const char *, int, ...);
    if (!real)
        real = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    const char *events = getenv("QB_PAD");
    if (events && strcmp(path, "/dev/input/js0") == 0) {
        if (gone()) {
            errno = ENODEV;
            return -1;
        }
        int fd = real(events, O_RDONLY | (flags & O_NONBLOCK));
        if (fd >= 0 && fd < MAX_FDS)
            isPad[fd] = 1;
        return fd;
    }
    return real(path, flags, mode);
}

/* The same call on a 64-bit system. */
int open64(const char *path, int flags, ...) __attribute__((alias("open")));

int close(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    if (padFd(fd))
        isPad[fd] = 0;
    return real(fd);
}

ssize_t read(int fd, void *buf, size_t count)
{
    static ssize_t (*real)(int, void *, size_t);
    if (!real)
        real = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
    if (!padFd(fd))
        return real(fd, buf, count);
    if (gone()) {
        errno = ENODEV;
        return -1;
    }
    if (count < sizeof(struct js_event)) {
        errno = EINVAL;
        return -1;
    }
    /* Whole events only; none waiting is EAGAIN on a non-blocking pad. */
    ssize_t got = real(fd, buf, count - count % sizeof(struct js_event));
    if (got > 0 && got % (ssize_t)sizeof(struct js_event)) {
        lseek(fd, -(got % (ssize_t)sizeof(struct js_event)), SEEK_CUR);
        got -= got % (ssize_t)sizeof(struct js_event);
    }
    if (got == 0) {
        errno = EAGAIN;
        return -1;
    }
    return got;
}

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real)(int, unsigned long, ...);
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (!real)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    if (!padFd(fd))
        return real(fd, request, arg);
    if (gone()) {
        errno = ENODEV;
        return -1;
    }
    int axes = envInt("QB_PAD_AXES", 8);
    int hat = envInt("QB_PAD_HAT", axes - 2);
    if (request == JSIOCGVERSION) {
        *(unsigned int *)arg = JS_VERSION;
        return 0;
    }
    if (request == JSIOCGAXES) {
        *(unsigned char *)arg = (unsigned char)axes;
        return 0;
    }
    if (request == JSIOCGBUTTONS) {
        *(unsigned char *)arg = (unsigned char)envInt("QB_PAD_BUTTONS", 11);
        return 0;
    }
    if (request == JSIOCGAXMAP) {
        /* Stick and trigger axes in the kernel's usual order, then the hat. */
        static const unsigned char others[] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ,
                                               ABS_THROTTLE, ABS_RUDDER, ABS_WHEEL, ABS_GAS, ABS_BRAKE};
        unsigned char *kind = arg;
        memset(kind, 0, ABS_CNT);
        for (int a = 0, o = 0; a < axes && a < ABS_CNT; a++)
            kind[a] = a == hat ? ABS_HAT0X : a == hat + 1 && hat >= 0 ? ABS_HAT0Y : others[o++ % sizeof others];
        return 0;
    }
    if ((request & ~(unsigned long)(_IOC_SIZEMASK << _IOC_SIZESHIFT)) == JSIOCGNAME(0)) {
        size_t len = _IOC_SIZE(request);
        if (len > 0) {
            strncpy(arg, "Test Pad", len);
            ((char *)arg)[len - 1] = 0;
        }
        return 8;
    }
    errno = EINVAL;
    return -1;
}
