// The real game binary under a private Xvfb server, driven like a player:
// keys held with xdotool, mouse moves and clicks, screenshots read back as
// palette indices of the game's palette.
#ifndef QB_TESTS_XGAME_H
#define QB_TESTS_XGAME_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "scratch.h"
#include "waits.h"

namespace qbtest {

// A fresh scratch directory holding a copy of data/, without the files named.
std::string gameDirWithout(const std::vector<std::string> &leaveOut = {});

// The screen as palette indices of the game's palette, 640x480 row by row
// (-1 where a pixel is no palette colour).
struct Screen : std::vector<int> {
    using std::vector<int>::vector;
    using std::vector<int>::at;
    int at(int x, int y) const { return (*this)[y * 640 + x]; }
    // Colour of field cell (column i, row j), read at its centre.
    int cell(int i, int j) const { return at(51 + 20 * i, 51 + 20 * j); }
};

// A place on the screen, (-1, -1) when unknown.
struct Pointer {
    int x = -1, y = -1;
    bool operator==(const Pointer &o) const { return x == o.x && y == o.y; }
    bool operator!=(const Pointer &o) const { return !(*this == o); }
};

class XServer {
  public:
    // A screen of 640x480 by default, or of the size given ("1920x1080").
    explicit XServer(const std::string &size = "640x480");
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    const std::string &display() const { return display_; }
    bool ok() const { return pid_ > 0 && !display_.empty(); }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A real window manager (openbox) on the server's display, from its start
// until the end of the test.
class WindowManager {
  public:
    explicit WindowManager(const XServer &x);
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;
    // It has taken over the display (it names itself on the root window).
    bool ok() const { return ready_; }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

struct Exit {
    int status = -1;      // exit status, or -1 when it had to be killed or a signal ended it
    int signal = 0;       // the signal that ended it, if one did (not our kill after a timeout)
    std::string output;   // everything it wrote to standard output
};

class Game {
  public:
    // Starts build/quorbil in dir on the server's display (or, with an empty
    // display, with no DISPLAY at all), with XDG_CONFIG_HOME at dir/.config,
    // so that no settings file of the machine's own player is read.
    Game(const std::string &dir, const std::string &display);
    // The same for another program (a launcher), with extra environment
    // settings "NAME=value" and signals it is started to ignore.
    Game(const std::string &dir, const std::string &display, const std::string &program,
         const std::vector<std::string> &env, const std::vector<int> &ignored = {});
    ~Game();
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    bool running();
    void signal(int sig);
    // Waits for the end; kills it after timeoutMs (three times as long in the
    // sanitizer build, whose game looks for leaks as it ends).
    Exit wait(int timeoutMs);
    // Processor time used so far by all its threads, in seconds; -1 once it
    // has ended.
    double cpuSeconds();

    void key(const std::string &keysym, int holdMs = 80);  // press, hold, release
    void keyDown(const std::string &keysym);
    void keyUp(const std::string &keysym);
    void type(const std::string &text);
    void moveMouse(int x, int y);
    void click(int x, int y, int button = 1, int holdMs = 80);
    // A left-button press of holdMs at the X server itself (one xdotool run
    // for the move, the press and the release, so no program start stretches it).
    void shortClick(int x, int y, int holdMs);
    void mouseDown(int button);
    void mouseUp(int button);
    // A click as a touchpad tap or a remote desktop's click arrives: the
    // pointer moved to (x, y), then the press and the release together, with
    // nothing between them (one xdotool run).
    void tap(int x, int y, int button = 1);
    // Where the X server has the pointer; false when it cannot be asked.
    bool pointer(int &x, int &y);
    // The same as a place ((-1, -1) when unknown), and where the test last
    // put the pointer (moveMouse, click, shortClick, tap): the game moves it too.
    Pointer pointer();
    Pointer movedTo() const { return movedTo_; }

    // A screenshot.
    Screen screenIndices();
    // Waits until the pixel at (x, y) shows palette index want.
    bool waitForIndex(int x, int y, int want, int timeoutMs);
    // Saves a PNG of the screen, for a person to look at.
    void savePng(const std::string &path);

    const std::string &dir() const { return dir_; }
    // The process, while it runs (-1 once it has ended).
    pid_t pid() const { return pid_; }

  private:
    void xdo(const std::string &args);
    std::string dir_, display_, outPath_;
    pid_t pid_ = -1;
    int status_ = -1;
    int signal_ = 0;
    Pointer movedTo_;
};

}  // namespace qbtest

#endif
