#include "platform/i_settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qb {

namespace {

// A settings file is a few lines; anything longer is no settings file.
const std::size_t longestFile = 64 * 1024;

const char displaySection[] = "display";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string &s)
{
    std::size_t from = 0, to = s.size();
    while (from < to && isBlank(s[from]))
        from++;
    while (to > from && isBlank(s[to - 1]))
        to--;
    return s.substr(from, to - from);
}

bool sameWord(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// One line of the file as the library's format reads it.
struct settingLine {
    enum kindOf { blank, comment, section, setting, damaged } kind;
    std::string name;   // the section's name inside its brackets, or the setting's
    std::string value;  // the setting's value, without a comment after it
};

settingLine readLine(const std::string &raw)
{
    std::string text = trimmed(raw);
    if (text.empty())
        return {settingLine::blank, "", ""};
    if (text[0] == '#')
        return {settingLine::comment, "", ""};
    if (text[0] == '[') {
        text = trimmed(text.substr(0, text.find('#')));
        std::string name = text.size() > 2 && text.back() == ']' ? text.substr(1, text.size() - 2) : "";
        if (name.empty() || name.find_first_of(" \t[]") != std::string::npos)
            return {settingLine::damaged, "", ""};
        return {settingLine::section, name, ""};
    }
    std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return {settingLine::damaged, "", ""};
    std::string name = trimmed(text.substr(0, equals));
    if (name.empty() || name.find_first_of(" \t[]#") != std::string::npos)
        return {settingLine::damaged, "", ""};
    std::string value = text.substr(equals + 1);
    value = trimmed(value.substr(0, value.find('#')));
    return {settingLine::setting, name, value};
}

// The file's lines, or what keeps it from being read: missing (errno
// ENOENT) or the sentence saying what is wrong.
struct fileLines {
    std::vector<std::string> lines;
    bool missing = false;
    std::string wrong;
};

fileLines readLines(const std::string &file)
{
    fileLines got;
    // O_NONBLOCK so that a FIFO in the file's place cannot hold the game up.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            got.missing = true;
        else
            got.wrong = std::string("it cannot be read (") + std::strerror(errno) + ")";
        return got;
    }
    struct stat st {};
    std::string bytes;
    if (fstat(fd, &st) != 0) {
        got.wrong = std::string("it cannot be read (") + std::strerror(errno) + ")";
    } else if (S_ISDIR(st.st_mode)) {
        got.wrong = "it is a directory";
    } else if (!S_ISREG(st.st_mode)) {
        got.wrong = "it is not a regular file";
    } else {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                got.wrong = std::string("it cannot be read (") + std::strerror(errno) + ")";
                break;
            }
            if (n == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.size() > longestFile) {
                got.wrong = "it is longer than 64 KiB, too long for a settings file";
                break;
            }
        }
    }
    ::close(fd);
    if (!got.wrong.empty())
        return got;
    if (bytes.find('\0') != std::string::npos) {
        got.wrong = "it holds a NUL byte, so it is not text";
        return got;
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        got.lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i < got.lines.size(); i++)
        if (readLine(got.lines[i]).kind == settingLine::damaged) {
            got.wrong = "line " + std::to_string(i + 1) + " is neither a comment, a [section] nor a name = value setting";
            break;
        }
    return got;
}

// Whether the settings on a line of the file are the display's: those of a
// [display] section, and those before the first section, which belong to
// every section.
struct sectionWalk {
    bool inDisplay = true;
    bool inSection = false;
    // Follows one line; the line's own kind.
    settingLine step(const std::string &raw)
    {
        settingLine line = readLine(raw);
        if (line.kind == settingLine::section) {
            inSection = true;
            inDisplay = sameWord(line.name, displaySection);
        }
        return line;
    }
};

bool isDisplaySetting(const settingLine &line)
{
    return line.kind == settingLine::setting && (sameWord(line.name, "mode") || sameWord(line.name, "scale"));
}

// The directory part of a path ("/" for a file at the root).
std::string directoryOf(const std::string &path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes dir and whatever is missing above it, with the mode given; "" or
// what went wrong.
std::string makeDirectories(const std::string &dir, mode_t mode)
{
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? "" : "'" + dir + "' is not a directory";
    std::string above = directoryOf(dir);
    if (above != dir) {
        std::string wrong = makeDirectories(above, 0700);
        if (!wrong.empty())
            return wrong;
    }
    if (mkdir(dir.c_str(), mode) != 0 && errno != EEXIST)
        return "'" + dir + "' cannot be made (" + std::strerror(errno) + ")";
    return "";
}

// Takes away what saves killed part-way left in dir: the new files of
// processes that are no more.
void clearLeftovers(const std::string &dir, const std::string &base)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    std::string prefix = "." + base + ".", suffix = ".new";
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
        if (pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH)
            unlink((dir + "/" + name).c_str());
    }
    closedir(d);
}

bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string settingsFile()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    bool fromConfig = config && config[0] == '/';
    if (!fromConfig && !(home && home[0] == '/'))
        return "";
    std::string base = fromConfig ? config : home;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (!fromConfig)
        base += "/.config";
    return base + "/quorbil/quorbil.cfg";
}

std::string readDisplaySettings(const std::string &file, displayChoice &choice)
{
    fileLines got = readLines(file);
    if (got.missing)
        return "";
    if (!got.wrong.empty())
        return got.wrong + "; the defaults are used";

    // The first of each in a [display] section counts, and otherwise the
    // first before any section.
    std::string mode, scale;
    bool modeInSection = false, scaleInSection = false, modeSeen = false, scaleSeen = false;
    sectionWalk walk;
    for (const std::string &raw : got.lines) {
        settingLine line = walk.step(raw);
        if (!walk.inDisplay || !isDisplaySetting(line))
            continue;
        bool isMode = sameWord(line.name, "mode");
        std::string &value = isMode ? mode : scale;
        bool &seen = isMode ? modeSeen : scaleSeen;
        bool &inSection = isMode ? modeInSection : scaleInSection;
        if (!seen || (walk.inSection && !inSection)) {
            value = line.value;
            seen = true;
            inSection = walk.inSection;
        }
    }

    std::string wrong;
    if (modeSeen) {
        if (sameWord(mode, "window"))
            choice.fullscreen = 0;
        else if (sameWord(mode, "fullscreen"))
            choice.fullscreen = 1;
        else
            wrong = "mode '" + mode + "' is neither window nor fullscreen, so it is left out";
    }
    if (scaleSeen) {
        int n = readScale(scale.c_str());
        if (n > 0)
            choice.scale = n;
        else if (wrong.empty())
            wrong = "scale '" + scale + "' is not a whole number from 1 to " + std::to_string(maxScale) +
                    ", so it is left out";
    }
    return wrong;
}

std::string writeDisplaySettings(const std::string &file, const displayChoice &choice)
{
    // A link in the file's place (a player's settings kept elsewhere) stays
    // a link: its target is what is replaced.
    std::string target = file;
    struct stat st {};
    if (lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (realpath(file.c_str(), real))
            target = real;
    }
    std::string dir = directoryOf(target);
    std::string wrong = makeDirectories(directoryOf(dir), 0700);
    if (wrong.empty())
        wrong = makeDirectories(dir, 0755);
    if (!wrong.empty())
        return wrong;

    // The other lines of a file that reads well stay; the display's own
    // settings go where the first of them stood, or at the head of the first
    // [display] section, or in a section added at the end.
    fileLines old = readLines(target);
    std::vector<std::string> lines;
    if (old.wrong.empty())
        lines = old.lines;
    std::vector<std::string> ours = {std::string("mode = ") + (choice.fullscreen ? "fullscreen" : "window")};
    if (choice.scale > 0)
        ours.push_back("scale = " + std::to_string(choice.scale));

    std::vector<std::string> kept;
    std::size_t place = std::string::npos, afterHeader = std::string::npos;
    sectionWalk walk;
    for (const std::string &raw : lines) {
        settingLine line = walk.step(raw);
        if (line.kind == settingLine::section && walk.inDisplay && afterHeader == std::string::npos)
            afterHeader = kept.size() + 1;
        if (walk.inDisplay && isDisplaySetting(line)) {
            if (place == std::string::npos)
                place = kept.size();
            continue;
        }
        kept.push_back(raw);
    }
    if (place != std::string::npos && place < afterHeader && afterHeader != std::string::npos)
        place = afterHeader;  // the first stood before the section: they go in it
    if (place == std::string::npos)
        place = afterHeader;
    if (place == std::string::npos) {
        if (kept.empty()) {
            kept.push_back("# Quorbil's settings. F11 switches between full screen and a window;");
            kept.push_back("# the game keeps the last choice here.");
        } else if (!trimmed(kept.back()).empty()) {
            kept.push_back("");
        }
        kept.push_back("[display]");
        place = kept.size();
    }
    kept.insert(kept.begin() + static_cast<long>(place), ours.begin(), ours.end());
    std::string text;
    for (const std::string &line : kept)
        text += line + "\n";

    // Written whole beside it, then put in its place in one step.
    std::string base = target.substr(target.find_last_of('/') + 1);
    clearLeftovers(dir, base);
    std::string temporary = dir + "/." + base + "." + std::to_string(getpid()) + ".new";
    mode_t mode = old.wrong.empty() && !old.missing && stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by a game of this process number that was killed while saving.
        unlink(temporary.c_str());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return "'" + temporary + "' cannot be made (" + std::strerror(errno) + ")";
    if (mode != 0666)
        fchmod(fd, mode);
    bool written = writeAll(fd, text) && fsync(fd) == 0;
    int why = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        why = errno;
    }
    if (written && rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        why = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        return std::string("it cannot be written (") + std::strerror(why) + ")";
    }
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return "";
}

}  // namespace qb
