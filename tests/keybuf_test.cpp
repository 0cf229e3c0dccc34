// The key buffer emptied on the game's thread while another thread adds
// keys, as Allegro's input thread does when a key is pressed the moment a
// screen clears the buffer. Afterwards a key must still arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "headless.h"
#include "platform/i_keyboard.h"

namespace {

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

struct Storm {
    int rounds = 0;        // rounds of clears run
    long added = 0;        // keys the other thread offered meanwhile
    bool alive = true;     // whether a key still arrived after every round
};

// Rounds of clears while a second thread adds keys flat out; after each
// round that thread stops and a key must come through.
Storm storm(void (*clear)(), int rounds, int clearsPerRound)
{
    Storm s;
    for (; s.rounds < rounds && s.alive; s.rounds++) {
        std::atomic<bool> stop{false}, started{false};
        std::atomic<long> added{0};
        std::thread input([&] {
            started = true;
            while (!stop) {
                simulate_keypress('a' | (KEY_A << 8));
                added++;
            }
        });
        while (!started)
            std::this_thread::yield();
        for (int n = 0; n < clearsPerRound; n++)
            clear();
        stop = true;
        input.join();
        s.added += added;
        s.alive = keyArrives('z' | (KEY_Z << 8));
    }
    return s;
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

TEST(KeyBuffer, KeysStillArriveAfterClearsRacingTheInputThread)
{
    freshKeyboard();
    Storm s = storm(gameClear, 40, 20000);
    EXPECT_TRUE(s.alive) << "keys stopped arriving after round " << s.rounds << " of 40";
    EXPECT_GT(s.added, 0) << "the input thread never ran";
    RecordProperty("keys_offered", static_cast<int>(s.added));
}

// The same storm against the library's own clear shows that it can catch
// the fault: there the buffer usually dies within a few rounds. A machine
// on which the two threads never meet skips it rather than fail.
TEST(KeyBuffer, LibraryClearLosesTheBufferInTheSameStorm)
{
    freshKeyboard();
    Storm s = storm(libraryClear, 40, 20000);
    if (s.alive)
        GTEST_SKIP() << "the threads never met in " << s.rounds << " rounds";
    EXPECT_FALSE(keyArrives('y')) << "a dead buffer stays dead";
    freshKeyboard();
    EXPECT_TRUE(keyArrives('y'));
    std::printf("library clear: buffer dead after round %d\n", s.rounds);
}
