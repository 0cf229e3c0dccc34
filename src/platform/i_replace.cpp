#include "platform/i_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/i_files.h"

namespace qb {

namespace {

// Every temporary file starts so, in the directory of the file it is to
// replace; nothing of the player's is called that.
const char leftoverPrefix[] = ".quorbil-write-";

// The signals that end the game, held from the start of a write-back to its
// end: one that comes meanwhile is noted and raised again once the file is
// whole. Allegro's threads would take a signal blocked in this thread
// alone, so the signals are caught for the whole process instead. A signal
// the game ignores stays ignored.
const int quitSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
const int quitCount = sizeof quitSignals / sizeof quitSignals[0];
volatile sig_atomic_t arrived[quitCount];

extern "C" void noteSignal(int sig)
{
    for (int i = 0; i < quitCount; i++)
        if (quitSignals[i] == sig)
            arrived[i] = 1;
}

// An end asked for from another thread (the window's close button, on the
// library's X thread) waits for a write-back in the same way. The end then
// comes by SIGTERM, even when the game was started to ignore it.
std::mutex endLock;
int writeBacks = 0;     // under way, under endLock
bool endAsked = false;  // under endLock

[[noreturn]] void endBySigterm()
{
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &plain, nullptr);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
    raise(SIGTERM);
    _exit(128 + SIGTERM);
}

class QuitSignalsHeld {
  public:
    QuitSignalsHeld()
    {
        {
            std::lock_guard<std::mutex> hold(endLock);
            writeBacks++;
        }
        struct sigaction note{};
        note.sa_handler = noteSignal;
        note.sa_flags = SA_RESTART;
        sigfillset(&note.sa_mask);
        for (int i = 0; i < quitCount; i++) {
            arrived[i] = 0;
            sigaction(quitSignals[i], nullptr, &before_[i]);
            caught_[i] = before_[i].sa_handler != SIG_IGN &&
                         sigaction(quitSignals[i], &note, nullptr) == 0;
        }
    }
    ~QuitSignalsHeld()
    {
        for (int i = 0; i < quitCount; i++)
            if (caught_[i])
                sigaction(quitSignals[i], &before_[i], nullptr);
        for (int i = 0; i < quitCount; i++)
            if (caught_[i] && arrived[i])
                raise(quitSignals[i]);
        std::lock_guard<std::mutex> hold(endLock);
        if (--writeBacks == 0 && endAsked)
            endBySigterm();
    }
    QuitSignalsHeld(const QuitSignalsHeld &) = delete;
    QuitSignalsHeld &operator=(const QuitSignalsHeld &) = delete;

  private:
    struct sigaction before_[quitCount];
    bool caught_[quitCount];
};

}  // namespace

// The directory part of a path, with its slash ("" for a bare name).
static std::string directoryOf(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path names once its symbolic links are followed, as open()
// follows them: the path of a regular file (or of whatever stands at the
// end), of the missing name a dangling link points to, or "" when the
// links go round or cannot be read.
static std::string followLinks(const char *path)
{
    std::string at = path;
    for (int hop = 0; hop < 40; hop++) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0)
            return errno == ENOENT ? at : std::string();
        if (!S_ISLNK(st.st_mode))
            return at;
        char to[PATH_MAX];
        ssize_t n = readlink(at.c_str(), to, sizeof to);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof to))
            return std::string();
        at = to[0] == '/' ? std::string(to, n) : directoryOf(at) + std::string(to, n);
    }
    return std::string();
}

// Writes all the bytes where the descriptor stands; false on a failure.
static bool writeAll(int fd, const void *bytes, std::size_t size)
{
    const char *p = static_cast<const char *>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The bytes in place, from offset 0, in one write.
static void writeInPlace(int fd, const void *bytes, std::size_t size)
{
    lseek(fd, 0, SEEK_SET);
    (void)!::write(fd, bytes, size);
}

// A new, empty temporary file in dir, open for writing; its path in name.
static int makeTemporary(const std::string &dir, int mode, std::string &name)
{
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        char tail[64];
        std::snprintf(tail, sizeof tail, "%ld-%u-%ld", static_cast<long>(getpid()), serial++,
                      static_cast<long>(now.tv_nsec));
        name = dir + leftoverPrefix + tail;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Flushes a directory's entries, so that a rename in it survives a power cut.
static void flushDirectory(const std::string &dir)
{
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

// Copies what follows the first from bytes of the file open in in to where
// out stands.
static bool copyTail(int in, off_t from, int out)
{
    char chunk[65536];
    for (;;) {
        ssize_t n = pread(in, chunk, sizeof chunk, from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeAll(out, chunk, static_cast<std::size_t>(n)))
            return false;
        from += n;
    }
}

// The file at target, which is old, replaced by the bytes followed by the
// old file's bytes past them: false, with nothing changed, when it cannot be.
static bool replace(const std::string &target, const struct stat &old, const void *bytes,
                    std::size_t size)
{
    std::string dir = directoryOf(target), name;
    int out = makeTemporary(dir, S_IRUSR | S_IWUSR, name);
    if (out < 0)
        return false;
    bool ok = writeAll(out, bytes, size);
    if (ok && old.st_size > static_cast<off_t>(size)) {
        int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        ok = in >= 0 && fstat(in, &st) == 0 && st.st_dev == old.st_dev && st.st_ino == old.st_ino &&
             copyTail(in, static_cast<off_t>(size), out);
        if (in >= 0)
            ::close(in);
    }
    // The old file's owner and group (which only root may give another
    // user's file), then its mode, then flushed, then in its place.
    struct stat made;
    ok = ok && fstat(out, &made) == 0 &&
         ((made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
          fchown(out, old.st_uid, old.st_gid) == 0) &&
         fchmod(out, old.st_mode & 07777) == 0 && fsync(out) == 0 &&
         rename(name.c_str(), target.c_str()) == 0;
    ::close(out);
    if (!ok) {
        unlink(name.c_str());
        return false;
    }
    flushDirectory(dir);
    return true;
}

// Gives the temporary file the name target, unless something has that name
// by now. A file system that cannot refuse to replace is given the name as
// rename() gives it.
static bool nameNew(const std::string &name, const std::string &target)
{
    if (renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    return (errno == EINVAL || errno == ENOSYS) && rename(name.c_str(), target.c_str()) == 0;
}

void writeWhole(int fd, const char *path, const void *bytes, std::size_t size)
{
    if (fd < 0)
        return;
    QuitSignalsHeld held;
    std::string target = followLinks(path);
    struct stat opened{}, named{};
    bool replaceable = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1 &&
                       !target.empty() && stat(target.c_str(), &named) == 0 &&
                       named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
                       faccessat(AT_FDCWD, target.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
    if (replaceable && replace(target, opened, bytes, size)) {
        lseek(fd, static_cast<off_t>(size), SEEK_SET);
        return;
    }
    writeInPlace(fd, bytes, size);
}

int createWhole(const char *path, int mode, const void *bytes, std::size_t size)
{
    QuitSignalsHeld held;
    int fd = open(path, O_WRONLY);
    if (fd >= 0) {
        writeInPlace(fd, bytes, size);
        return fd;
    }
    if (errno != ENOENT)
        return -1;

    // Nothing there: the new file is made whole beside where it goes, then
    // given its name, unless a file has come there meanwhile.
    std::string target = followLinks(path);
    if (!target.empty()) {
        std::string dir = directoryOf(target), name;
        int out = makeTemporary(dir, mode, name);
        if (out >= 0) {
            if (writeAll(out, bytes, size) && fsync(out) == 0 && nameNew(name, target)) {
                flushDirectory(dir);
                return out;
            }
            ::close(out);
            unlink(name.c_str());
        }
    }
    fd = open(path, O_WRONLY | O_CREAT, mode);
    if (fd >= 0)
        writeInPlace(fd, bytes, size);
    return fd;
}

void endWhenWhole()
{
    std::lock_guard<std::mutex> hold(endLock);
    endAsked = true;
    if (writeBacks == 0)
        endBySigterm();
}

void clearLeftovers(const char *path)
{
    std::string target = followLinks(path);
    if (target.empty())
        return;
    std::string dir = directoryOf(target);
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return;
    const std::size_t prefixLength = sizeof leftoverPrefix - 1;
    while (struct dirent *e = readdir(d)) {
        if (std::strncmp(e->d_name, leftoverPrefix, prefixLength) != 0)
            continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid())
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

}  // namespace qb
