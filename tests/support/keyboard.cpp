#include "keyboard.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "headless.h"

namespace qbtest {

namespace {

std::deque<int> script;
std::size_t keysRead = 0;
std::function<void(std::size_t)> look;
bool waiting = false;

// The keyboard: polled, so Allegro asks it whenever its buffer is empty.
// The next key is pressed on the second empty poll in a row, when the game
// is plainly waiting for one: clear_keybuf() polls once on its own and
// would otherwise drop the key.
int kbInit() { return 0; }
void kbExit() {}
void kbPoll()
{
    if (!waiting) {
        waiting = true;
        return;
    }
    waiting = false;
    if (script.empty()) {
        std::fprintf(stderr, "the game waits for a key and the test script has none left\n");
        std::abort();
    }
    if (look)
        look(keysRead);
    int k = script.front();
    script.pop_front();
    keysRead++;
    simulate_keypress(k);
}

KEYBOARD_DRIVER scriptKeyboard = {AL_ID('Q', 'B', 'K', 'B'), "script", "script", "script", TRUE,
                                  kbInit, kbExit, kbPoll, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr};
_DRIVER_INFO keyboards[] = {{AL_ID('Q', 'B', 'K', 'B'), &scriptKeyboard, TRUE}, {0, nullptr, 0}};

// The timer the keyboard insists on: it never calls anything back.
int tmInit() { return 0; }
void tmExit() {}
int tmInstall(void (*)(), long) { return 0; }
void tmRemove(void (*)()) {}
int tmInstallParam(void (*)(void *), void *, long) { return 0; }
void tmRemoveParam(void (*)(void *), void *) {}
void tmRest(unsigned int, void (*)()) {}
TIMER_DRIVER stillTimer = {AL_ID('Q', 'B', 'T', 'M'), "still", "still", "still", tmInit, tmExit,
                           tmInstall, tmRemove, tmInstallParam, tmRemoveParam, nullptr, nullptr,
                           tmRest};
_DRIVER_INFO timers[] = {{AL_ID('Q', 'B', 'T', 'M'), &stillTimer, TRUE}, {0, nullptr, 0}};

// One thread: the library's locks have nothing to guard.
int oneMutex;
void *mxCreate() { return &oneMutex; }
void mxNothing(void *) {}

}  // namespace

void headlessKeyboard()
{
    static bool up = false;
    if (up)
        return;
    up = true;
    headless();
    system_driver->keyboard_drivers = [] { return keyboards; };
    system_driver->timer_drivers = [] { return timers; };
    system_driver->create_mutex = mxCreate;
    system_driver->destroy_mutex = mxNothing;
    system_driver->lock_mutex = mxNothing;
    system_driver->unlock_mutex = mxNothing;
    if (install_keyboard() != 0)
        std::abort();
}

void scriptKeys(const std::vector<int> &keys)
{
    script.assign(keys.begin(), keys.end());
    keysRead = 0;
    look = nullptr;
    waiting = false;
    clear_keybuf();
    waiting = false;
}

std::vector<int> keysFor(const std::string &text)
{
    std::vector<int> keys;
    for (unsigned char ch : text)
        keys.push_back(ch);
    return keys;
}

void whileWaiting(std::function<void(std::size_t)> f) { look = std::move(f); }

std::size_t keysLeft() { return script.size(); }

}  // namespace qbtest
