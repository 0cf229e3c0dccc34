/*
 * Plays the player's part by writing Allegro's input variables from a second thread while the
 * test's thread is inside a game procedure. The two threads meet in one atomic flag: finished()
 * raises it on the test's thread, and the helper's waits and its fallback loop poll it. The input
 * variables are shared by the whole program, so a check lets go of everything before it starts and
 * after it ends.
 */
#include "held_input.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/i_mouse.h"
#include "waits.h"

namespace qbtest {

void releaseAll()
{
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
    mouse_b = 0;
    for (int b = 0; b < MAX_JOYSTICK_BUTTONS; b++)
        joy[0].button[b].b = 0;
    for (int a = 0; a < 2; a++) {
        joy[0].stick[0].axis[a].d1 = 0;
        joy[0].stick[0].axis[a].d2 = 0;
    }
}

void holdJoyB2(bool down) { joy[0].button[1].b = down; }

// The thread starts inside the initialiser list and reads returned_ at once, so that member must
// stay declared before thread_. When the script ends with the game already back, the inputs are
// left as they are; otherwise the tapping starts from a state with nothing held.
PlayerThread::PlayerThread(std::function<void(PlayerThread &)> script, int giveUpMs)
    : thread_([this, script, giveUpMs] {
          script(*this);
          if (returned_)
              return;
          releaseAll();
          auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(giveUpMs);
          while (!returned_) {
              // Looked at once a round, and a round sleeps twice 20 ms: the default 10000 ms
              // allows about 250 rounds of taps.
              if (std::chrono::steady_clock::now() > end) {
                  std::fprintf(stderr, "\nthe game's procedure did not return within %d ms of the "
                                       "test's last step, even with every input let go and Enter, "
                                       "the right button and Esc tapped: giving up\n",
                               giveUpMs);
                  std::abort();
              }
              key[KEY_ENTER] = 1;
              mouse_b = 2;
              sleepMs(20);
              key[KEY_ENTER] = 0;
              mouse_b = 0;
              key[KEY_ESC] = 1;
              sleepMs(20);
              key[KEY_ESC] = 0;
          }
      })
{
}

PlayerThread::~PlayerThread() { finished(); }

void PlayerThread::finished()
{
    // Raised before the join, since the fallback loop ends only on this flag. The joinable() test
    // lets the destructor call this again after the test has done so.
    returned_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool PlayerThread::waitFor(const std::function<bool()> &cond, int timeoutMs)
{
    bool stopped = false;
    // The flag is read before cond(), so cond() is not run once the game has returned, and stopped
    // keeps that ending apart from a condition that really held.
    bool held = waitUntil([&] { return (stopped = returned_) || cond(); }, timeoutMs, 1);
    return held && !stopped;
}

bool PlayerThread::waitForReturn(int timeoutMs)
{
    return waitUntil([this] { return bool(returned_); }, timeoutMs, 1);
}

void PlayerThread::press(int x, int y, int holdMs)
{
    mouse_x = x;
    mouse_y = y;
    mouse_b = 1;
    sleepMs(holdMs);
    mouse_b = 0;
    sleepMs(30);
}

const Closer closers[4] = {
    {"Enter", [](bool down) { key[KEY_ENTER] = down; }},
    {"joystick button 2", [](bool down) { holdJoyB2(down); }},
    {"right button", [](bool down) { mouse_b = down ? 2 : 0; }},
    {"right tap", [](bool down) {
         if (down) {
             qb::notePress(MOUSE_FLAG_RIGHT_DOWN);
             qb::notePress(MOUSE_FLAG_RIGHT_UP);
         }
     }},
};

namespace {

void holdTheOthers(bool down)
{
    if (down) {  // a left click over between two looks, too
        qb::notePress(MOUSE_FLAG_LEFT_DOWN);
        qb::notePress(MOUSE_FLAG_LEFT_UP);
    }
    mouse_b = down ? 1 : 0;
    key[KEY_SPACE] = down;
    key[KEY_ESC] = down;
    key[KEY_DOWN] = down;
    joy[0].button[0].b = down;
}

}  // namespace

void expectClosesOnlyFor(const Closer &closer, void (*procedure)(),
                         const std::function<bool()> &shown)
{
    releaseAll();
    // Written by the helper and read here only after finished() has joined it, so plain bools are
    // enough.
    bool sawIt = false, keptWaiting = false, returnedInTime = false;
    PlayerThread helper([&](PlayerThread &p) {
        sawIt = p.waitFor(shown);
        holdTheOthers(true);
        // Here 150 ms without a return counts as still waiting. If the procedure had already
        // ended, the wait succeeds at once and this stays false.
        keptWaiting = !p.waitForReturn(150);
        holdTheOthers(false);
        // Still held when the script ends. If it does not end the procedure within 2000 ms,
        // returnedInTime stays false and the fallback takes over with its taps.
        closer.hold(true);
        returnedInTime = p.waitForReturn(2000);
    });
    procedure();
    helper.finished();
    releaseAll();
    EXPECT_TRUE(sawIt) << "never shown";
    EXPECT_TRUE(keptWaiting) << "ended by another input";
    EXPECT_TRUE(returnedInTime) << "not ended by " << closer.name;
}

}  // namespace qbtest
