// A keyboard for headless tests: Allegro's own key buffer, fed from a
// script of key presses whenever the game waits for a key.
#ifndef QB_TESTS_KEYBOARD_H
#define QB_TESTS_KEYBOARD_H

#include <functional>
#include <string>
#include <vector>

namespace qbtest {

// Installs the keyboard on top of headless(); idempotent. It also puts in
// a timer that never ticks (the keyboard needs one) whose rest() returns at
// once, as headless() promises.
void headlessKeyboard();

// The keys the game will read next, in order: each is an Allegro key code,
// (scancode << 8) | character. They are pressed one at a time with
// simulate_keypress, each only once the game waits on an empty buffer, so
// clear_keybuf() at the start of a prompt drops none of them. When the
// script runs dry while the game still waits, the test program stops
// with a message instead of hanging.
void scriptKeys(const std::vector<int> &keys);

// The key codes that type the text, one character each.
std::vector<int> keysFor(const std::string &text);

// Called each time the game waits for its next scripted key, with the
// number of keys it has read so far: a look at the screen between keys.
// Empty by default; scriptKeys() clears it.
void whileWaiting(std::function<void(std::size_t keysRead)> look);

// Key codes still waiting in the script.
std::size_t keysLeft();

}  // namespace qbtest

#endif
