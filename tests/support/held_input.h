// Input for tests that run the game's loops on the test's own thread:
// Allegro's key table, mouse buttons and first joystick set by hand, and a
// helper thread that plays the player's part meanwhile.
#ifndef QB_TESTS_HELD_INPUT_H
#define QB_TESTS_HELD_INPUT_H

#include <atomic>
#include <functional>
#include <ostream>
#include <thread>

#include "waits.h"

namespace qbtest {

// Every key, mouse button and joystick direction and button let go.
void releaseAll();

// The joystick's button 2 (the pause and confirm button) and its directions.
void holdJoyB2(bool down);

// A thread running script while the test's thread is inside one of the
// game's loops. Whatever the script does, the game is freed in the end or
// the test fails: once the script has returned, every held input is let go
// and Enter, the right button and Esc are tapped in turn until finished()
// is called; when the game has not returned giveUpMs after the script, the
// test program stops with a message instead of hanging.
class PlayerThread {
  public:
    explicit PlayerThread(std::function<void(PlayerThread &)> script, int giveUpMs = 10000);
    ~PlayerThread();
    PlayerThread(const PlayerThread &) = delete;
    PlayerThread &operator=(const PlayerThread &) = delete;

    // Called on the test's thread once the game's procedure has returned.
    void finished();
    bool gameReturned() const { return returned_; }

    // Waits until cond holds; false when timeoutMs went by or the game
    // returned first.
    bool waitFor(const std::function<bool()> &cond, int timeoutMs = 3000);
    // Waits until the game's procedure has returned; false after timeoutMs.
    bool waitForReturn(int timeoutMs);

    // A left-button press at (x, y), held holdMs, then the release and a
    // short rest, for the game to see each.
    void press(int x, int y, int holdMs = 60);

  private:
    std::atomic<bool> returned_{false};
    std::thread thread_;
};

// Nothing but the fallback, after timeoutMs: for a test that drives the game
// from its own thread with input held before the game's procedure starts.
class Watchdog : public PlayerThread {
  public:
    explicit Watchdog(int timeoutMs)
        : PlayerThread([timeoutMs](PlayerThread &p) { p.waitForReturn(timeoutMs); })
    {
    }
};

// One of the inputs that end a waiting panel or the pause.
struct Closer {
    const char *name;
    void (*hold)(bool down);
};
// Enter, joystick button 2, the right button, and a right click over
// between two looks (its press and release noted as the library's input
// thread notes them, the held state never showing it).
extern const Closer closers[4];
inline void PrintTo(const Closer &c, std::ostream *os) { *os << c.name; }

// Runs procedure (a panel or the pause) while a helper thread waits for
// shown(), holds every input that must not end the wait (left button, a
// left tap, Space, Esc, Down, joystick button 1), expects the procedure to
// go on waiting, then holds the closer and expects it to return.
void expectClosesOnlyFor(const Closer &closer, void (*procedure)(),
                         const std::function<bool()> &shown);

}  // namespace qbtest

#endif
