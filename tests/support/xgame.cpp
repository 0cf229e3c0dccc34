#include "xgame.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "headless.h"
#include "pictures.h"

namespace qbtest {

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void copyFile(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

// The game's palette as the X server shows it: 6-bit components widened
// to 8 bits the way Allegro does it (the top bits repeated below).
struct Palette {
    std::array<std::array<int, 3>, 256> rgb{};
    Palette()
    {
        const RGB *pal = gamePalette();
        for (int i = 0; i < 256; i++) {
            const int v[3] = {pal[i].r, pal[i].g, pal[i].b};
            // 63 widens to 252 | 3 = 255 and 32 to 128 | 2 = 130, so the range 0..63 fills 0..255.
            for (int c = 0; c < 3; c++)
                rgb[i][c] = v[c] << 2 | v[c] >> 4;
        }
    }
};

const Palette &palette()
{
    static Palette p;
    return p;
}

// Each component must be within 5 on its own. Neighbouring 6-bit levels such as 25 and 26 (101 and
// 105) can both pass, which is why the caller still looks for the nearest.
bool near(const std::array<int, 3> &a, const unsigned char *b)
{
    for (int c = 0; c < 3; c++)
        if (std::abs(a[c] - b[c]) > 5)
            return false;
    return true;
}

}  // namespace

std::string gameDirWithout(const std::vector<std::string> &leaveOut)
{
    std::string dir = scratchDir("game");
    DIR *src = opendir(dataDir().c_str());
    while (dirent *e = src ? readdir(src) : nullptr) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name == "quoscore.dat")
            continue;
        bool skip = false;
        for (const std::string &l : leaveOut)
            skip = skip || l == name;
        struct stat st;
        std::string from = dataDir() + "/" + name;
        if (!skip && stat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            copyFile(from, dir + "/" + name);
    }
    if (src)
        closedir(src);
    return dir;
}

XServer::XServer(const std::string &size)
{
    const std::string screen = size + "x24";
    int fds[2];
    if (pipe(fds) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    // The server writes the number and then a line end, in two writes:
    // read up to the line end, or closing early would kill it.
    char buf[32] = {};
    size_t n = 0;
    while (n < sizeof buf - 1 && (n == 0 || buf[n - 1] != '\n')) {
        ssize_t got = read(fds[0], buf + n, sizeof buf - 1 - n);
        if (got <= 0)
            break;
        n += static_cast<size_t>(got);
    }
    close(fds[0]);
    if (n > 0 && buf[n - 1] == '\n') {
        display_ = ":" + std::to_string(std::atoi(buf));
        // Ready only once a client can talk to it.
        std::string probe = "DISPLAY=" + display_ + " xdotool getdisplaygeometry >/dev/null 2>&1";
        waitUntil([&] { return std::system(probe.c_str()) == 0; }, 10000, 100);
    }
}

XServer::~XServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

WindowManager::WindowManager(const XServer &x)
{
    if (!x.ok())
        return;
    // A configuration of its own, none of the machine's or the user's: the
    // defaults, with nothing on the screen but the windows it manages.
    const std::string rc = scratchDir("openbox") + "/rc.xml";
    {
        std::ofstream out(rc);
        out << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n";
    }
    pid_ = fork();
    if (pid_ == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("DISPLAY", x.display().c_str(), 1);
        execlp("openbox", "openbox", "--config-file", rc.c_str(), "--sm-disable", (char *)nullptr);
        _exit(127);
    }
    // An EWMH window manager names itself through _NET_SUPPORTING_WM_CHECK
    // once it manages the screen.
    std::string probe = "DISPLAY=" + x.display() +
                        " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
    ready_ = pid_ > 0 && waitUntil([&] { return std::system(probe.c_str()) == 0; }, 10000, 50);
}

WindowManager::~WindowManager()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

Game::Game(const std::string &dir, const std::string &display) : Game(dir, display, QB_BINARY, {}) {}

Game::Game(const std::string &dir, const std::string &display, const std::string &program,
           const std::vector<std::string> &env, const std::vector<int> &ignored)
    : dir_(dir), display_(display), outPath_(dir + "/.stdout")
{
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        // The player's settings of the machine the tests run on choose
        // nothing: the game's are its directory's own, unless a test says.
        setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
        for (const std::string &e : env)
            putenv(strdup(e.c_str()));
        for (int sig : ignored)
            ::signal(sig, SIG_IGN);
        int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(out, 1);
        dup2(devnull, 2);
        execl(program.c_str(), program.c_str(), (char *)nullptr);
        _exit(127);
    }
}

Game::~Game()
{
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void Game::signal(int sig)
{
    // A pid_ of -1 must not reach kill, which would then signal every process the user may signal.
    if (pid_ > 0)
        kill(pid_, sig);
}

bool Game::running()
{
    if (pid_ <= 0)
        return false;
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == 0)
        return true;
    if (r == pid_) {
        // exit(3) gives status 3 and signal 0; death by SIGKILL gives status -1 and signal 9.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        signal_ = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    }
    pid_ = -1;
    return false;
}

Exit Game::wait(int timeoutMs)
{
    waitUntil([this] { return !running(); }, timeoutMs * QB_TIME_FACTOR, 20);
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        status_ = -1;
        signal_ = 0;
    }
    return Exit{status_, signal_, slurp(outPath_)};
}

double Game::cpuSeconds()
{
    if (!running())
        return -1;
    std::string stat = slurp("/proc/" + std::to_string(pid_) + "/stat");
    // The name stands in parentheses and may itself hold spaces or a ')', so the fields are
    // counted from the last one.
    size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return -1;
    // After the name: state, then 10 fields up to utime and stime.
    std::istringstream fields(stat.substr(name + 1));
    std::string skip;
    for (int f = 0; f < 11; f++)
        fields >> skip;
    long utime = -1, stime = -1;
    fields >> utime >> stime;
    if (!fields)
        return -1;
    return double(utime + stime) / sysconf(_SC_CLK_TCK);
}

void Game::xdo(const std::string &args)
{
    std::string cmd = "DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "xdotool %s failed\n", args.c_str());
}

void Game::keyDown(const std::string &keysym) { xdo("keydown " + keysym); }
void Game::keyUp(const std::string &keysym) { xdo("keyup " + keysym); }

void Game::key(const std::string &keysym, int holdMs)
{
    keyDown(keysym);
    sleepMs(holdMs);
    keyUp(keysym);
}

void Game::type(const std::string &text)
{
    for (char c : text) {
        std::string sym = c == ' ' ? "space" : c == '-' ? "minus" : std::string(1, c);
        key(sym, 60);
        sleepMs(30);
    }
}

void Game::moveMouse(int x, int y)
{
    movedTo_ = {x, y};
    xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
}

Pointer Game::pointer()
{
    Pointer p;
    if (!pointer(p.x, p.y))
        p = Pointer{};
    return p;
}

void Game::mouseDown(int button) { xdo("mousedown " + std::to_string(button)); }
void Game::mouseUp(int button) { xdo("mouseup " + std::to_string(button)); }

// Each step is a separate xdotool process, so the button is held for holdMs plus the time the
// release takes to start.
void Game::click(int x, int y, int button, int holdMs)
{
    moveMouse(x, y);
    sleepMs(60);
    mouseDown(button);
    sleepMs(holdMs);
    mouseUp(button);
}

void Game::shortClick(int x, int y, int holdMs)
{
    movedTo_ = {x, y};
    char args[128];
    std::snprintf(args, sizeof args, "mousemove %d %d sleep 0.06 mousedown 1 sleep %.3f mouseup 1", x,
                  y, holdMs / 1000.0);
    xdo(args);
}

void Game::tap(int x, int y, int button)
{
    movedTo_ = {x, y};
    char args[128];
    std::snprintf(args, sizeof args, "mousemove %d %d sleep 0.06 mousedown %d mouseup %d", x, y,
                  button, button);
    xdo(args);
}

bool Game::pointer(int &x, int &y)
{
    std::string cmd = "DISPLAY=" + display_ + " xdotool getmouselocation 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    int got = std::fscanf(p, "x:%d y:%d", &x, &y);
    pclose(p);
    return got == 2;
}

Screen Game::screenIndices()
{
    Screen out(640 * 480, -1);
    std::string cmd = "import -display " + display_ + " -window root -depth 8 rgb:- 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    std::vector<unsigned char> raw(640 * 480 * 3);
    size_t got = fread(raw.data(), 1, raw.size(), p);
    pclose(p);
    // Fewer than 640 * 480 * 3 = 921600 bytes means the screenshot failed, and each pixel stays
    // -1, no palette colour.
    if (got != raw.size())
        return out;
    // Many palette colours lie close together: each pixel takes the nearest
    // one (within the tolerance), found once per distinct colour.
    const Palette &pal = palette();
    std::map<int, int> seen;
    for (int i = 0; i < 640 * 480; i++) {
        const unsigned char *px = &raw[3 * i];
        int rgb = px[0] << 16 | px[1] << 8 | px[2];
        auto known = seen.find(rgb);
        if (known != seen.end()) {
            out[i] = known->second;
            continue;
        }
        int best = -1, bestDistance = 1 << 30;
        for (int c = 0; c < 256; c++) {
            int distance = 0;
            for (int k = 0; k < 3; k++)
                distance += std::abs(pal.rgb[c][k] - px[k]);
            // The distance is the sum over the components: for pixel (101, 101, 101), entry (105,
            // 101, 101) at 4 beats (105, 105, 101) at 8. On a tie the lower index stays.
            if (near(pal.rgb[c], px) && distance < bestDistance) {
                best = c;
                bestDistance = distance;
            }
        }
        // A colour without a match is remembered as -1 too, so its 256 comparisons are not
        // repeated.
        out[i] = seen[rgb] = best;
    }
    return out;
}

bool Game::waitForIndex(int x, int y, int want, int timeoutMs)
{
    // Each look is a full screenshot, so looks are further apart than 100 ms, and the last can end
    // after the time-out.
    return waitUntil([&] { return sameColour(screenIndices().at(x, y), want); }, timeoutMs, 100);
}

void Game::savePng(const std::string &path)
{
    std::string cmd = "import -display " + display_ + " -window root " + path + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "screenshot to %s failed\n", path.c_str());
}

}  // namespace qbtest
