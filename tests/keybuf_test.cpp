// The key buffer emptied on the game's thread while another thread adds
// keys, as Allegro's input thread does when a key is pressed the moment a
// screen clears the buffer. Afterwards a key must still arrive.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "headless.h"
#include "platform/i_keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;

// A keyboard that is never polled: keys come in from outside, as from the
// X input thread.
int kbInit() { return 0; }
void kbExit() {}
KEYBOARD_DRIVER outsideKeyboard = {AL_ID('Q', 'B', 'K', 'O'), "outside", "outside", "outside",
                                   FALSE, kbInit, kbExit, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr};
_DRIVER_INFO keyboards[] = {{AL_ID('Q', 'B', 'K', 'O'), &outsideKeyboard, TRUE}, {0, nullptr, 0}};

void freshKeyboard()
{
    qbtest::headless();
    remove_keyboard();  // also sets the buffer's guard back to free
    system_driver->keyboard_drivers = [] { return keyboards; };
    ASSERT_EQ(install_keyboard(), 0);
    ASSERT_EQ(keyboard_needs_poll(), FALSE);
}

// Whether a key pressed now comes out of readkey().
bool keyArrives(int k)
{
    while (keypressed())
        readkey();
    simulate_keypress(k);
    return keypressed() && readkey() == k;
}

// The race is between two threads running at the same moment. Left to the
// scheduler, a busy machine can put the new input thread on the clearing
// thread's own processor; there the 20,000 clears of a round run in one time
// slice, the input thread never gets in between, and the library's clear
// can survive thousands of rounds (bench/README.md). So each thread is held
// on a processor of its own, two of those the test may use.
struct Processors {
    int clearing = -1, input = -1;  // -1: fewer than two to choose from
};

Processors twoProcessors()
{
    Processors p;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return p;
    for (int c = 0; c < CPU_SETSIZE && p.input < 0; c++)
        if (CPU_ISSET(c, &allowed))
            (p.clearing < 0 ? p.clearing : p.input) = c;
    if (p.input < 0)
        p.clearing = -1;
    return p;
}

// Keeps the calling thread on the processors of set.
void onProcessors(const cpu_set_t &set) { pthread_setaffinity_np(pthread_self(), sizeof set, &set); }

void onProcessor(int c)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(c, &one);
    onProcessors(one);
}

// How much of the race a storm stages: clears during which the input thread
// added a key, "meetings". The library's clear has lost the buffer within
// 43,000 of them in every run seen, idle or with every processor kept busy
// (bench/README.md); a storm goes on for nearly five times that. Counted in
// meetings, not in rounds or seconds: a busy machine gives fewer of them a
// second, and the storm then takes longer instead of proving less.
const long meetingsWanted = 200000;
// The clock's bound on a storm, for a machine where the threads hardly ever
// run at the same moment.
const auto stormLimit = std::chrono::seconds(20);

struct Storm {
    long meetings = 0;   // clears during which the input thread added a key
    int rounds = 0;      // rounds of clears run
    long added = 0;      // keys the other thread offered meanwhile
    bool alive = true;   // whether a key still arrived after every round
    double seconds = 0;  // how long it went on
};

// Rounds of clears while a second thread adds keys flat out; after each
// round that thread stops and a key must come through. It goes on until the
// buffer dies, meetingsWanted meetings have been staged or stormLimit has
// gone by. The caller makes sure there are two processors.
Storm storm(void (*clear)(), int clearsPerRound = 20000)
{
    Storm s;
    Processors cpu = twoProcessors();
    cpu_set_t before;
    CPU_ZERO(&before);
    pthread_getaffinity_np(pthread_self(), sizeof before, &before);
    onProcessor(cpu.clearing);
    auto start = Clock::now();
    while (s.alive && s.meetings < meetingsWanted && Clock::now() - start < stormLimit) {
        std::atomic<bool> stop{false}, started{false};
        std::atomic<long> added{0};
        std::thread input([&] {
            onProcessor(cpu.input);
            started = true;
            while (!stop) {
                simulate_keypress('a' | (KEY_A << 8));
                added.fetch_add(1, std::memory_order_relaxed);
            }
        });
        while (!started)
            std::this_thread::yield();
        for (int n = 0; n < clearsPerRound; n++) {
            long was = added.load(std::memory_order_relaxed);
            clear();
            s.meetings += added.load(std::memory_order_relaxed) != was;
        }
        stop = true;
        input.join();
        s.rounds++;
        s.added += added;
        s.alive = keyArrives('z' | (KEY_Z << 8));
    }
    s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    onProcessors(before);
    return s;
}

std::ostream &operator<<(std::ostream &os, const Storm &s)
{
    return os << s.rounds << " rounds, " << s.meetings << " meetings in " << s.seconds << " s";
}

void libraryClear() { ::clear_keybuf(); }
void gameClear() { qb::clear_keybuf(); }

}  // namespace

TEST(KeyBuffer, ClearEmptiesItAndLaterKeysArriveInOrder)
{
    freshKeyboard();
    for (int pressed : {1, 10, 63, 200}) {  // 63 fill the buffer; more are dropped
        for (int n = 0; n < pressed; n++)
            simulate_keypress('q');
        qb::clear_keybuf();
        EXPECT_FALSE(keypressed()) << pressed << " keys pressed before the clear";
    }
    simulate_keypress('h' | (KEY_H << 8));
    simulate_keypress('i' | (KEY_I << 8));
    ASSERT_TRUE(keypressed());
    EXPECT_EQ(readkey(), 'h' | (KEY_H << 8));
    EXPECT_EQ(readkey(), 'i' | (KEY_I << 8));
    EXPECT_FALSE(keypressed());
}

// A machine with a single processor cannot stage the race: the threads
// take turns there and never meet. The tests say so rather than pass.
const char oneProcessor[] = "only one processor to run on: the two threads cannot run at the same moment";

TEST(KeyBuffer, KeysStillArriveAfterClearsRacingTheInputThread)
{
    if (twoProcessors().clearing < 0)
        GTEST_SKIP() << oneProcessor;
    freshKeyboard();
    Storm s = storm(gameClear);
    EXPECT_TRUE(s.alive) << "keys stopped arriving, after " << s;
    EXPECT_GT(s.added, 0) << "the input thread never ran";
    RecordProperty("keys_offered", static_cast<int>(s.added));
    RecordProperty("meetings", static_cast<int>(s.meetings));
    std::printf("game's clear: %s after %d rounds, %ld meetings in %.3f s\n", s.alive ? "alive" : "dead", s.rounds,
                s.meetings, s.seconds);
    if (s.alive && s.meetings < meetingsWanted)
        GTEST_SKIP() << "the threads met too seldom to show the clear safe: " << s;
}

// The same storm against the library's own clear shows that it catches the
// fault: there the buffer dies, most often in the first round.
TEST(KeyBuffer, LibraryClearLosesTheBufferInTheSameStorm)
{
    if (twoProcessors().clearing < 0)
        GTEST_SKIP() << oneProcessor;
    freshKeyboard();
    Storm s = storm(libraryClear);
    ASSERT_FALSE(s.alive) << "the library's clear came through " << s << ": the storm did not catch the fault";
    EXPECT_FALSE(keyArrives('y')) << "a dead buffer stays dead";
    freshKeyboard();
    EXPECT_TRUE(keyArrives('y'));
    std::printf("library clear: buffer dead after %d rounds, %ld meetings, %.3f s\n", s.rounds, s.meetings,
                s.seconds);
}
