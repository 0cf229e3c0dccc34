// Presses noted as the library's input thread hands them over, and the
// button screens' wait taking one that came and went between two looks.
#include <gtest/gtest.h>

#include "headless.h"
#include "held_input.h"
#include "keyboard.h"
#include "platform/i_mouse.h"
#include "shell/buttons.h"
#include "state/state.h"

namespace {

// What the library's input thread does for a press at (x, y) and its
// release, with the held state never showing it.
void tapNoted(int x, int y, int button = 1)
{
    mouse_x = x;
    mouse_y = y;
    qb::notePress(button == 1 ? MOUSE_FLAG_LEFT_DOWN : MOUSE_FLAG_RIGHT_DOWN);
    mouse_x = 5;  // moved on before the release
    mouse_y = 7;
    qb::notePress(button == 1 ? MOUSE_FLAG_LEFT_UP : MOUSE_FLAG_RIGHT_UP);
}

// The screen at the moment the button screens wait their 200 ms after a
// press: HELP's top edge (dark when pressed, light when raised) and the
// pixels of its label in the pressed colour, 215.
int edgeAtRest = -1, pressedLabelAtRest = -1;
void lookAtRest(unsigned int ms, void (*)())
{
    if (ms != 200)
        return;
    edgeAtRest = qbtest::at(screen, 240, 320);
    pressedLabelAtRest = 0;
    for (int y = 321; y < 349; y++)
        for (int x = 191; x < 290; x++)
            pressedLabelAtRest += qbtest::at(screen, x, y) == 215;
}

TEST(MousePresses, EachPressIsToldOnceWithItsPlaceOnceReleased)
{
    int x = -1, y = -1;
    qb::forgetPresses();
    EXPECT_FALSE(qb::pressCameAndWent(1, &x, &y));

    mouse_x = 300;
    mouse_y = 200;
    qb::notePress(MOUSE_FLAG_LEFT_DOWN | MOUSE_FLAG_MOVE);
    EXPECT_FALSE(qb::pressCameAndWent(1, &x, &y)) << "told before its release";
    qb::notePress(MOUSE_FLAG_LEFT_UP);
    EXPECT_FALSE(qb::pressCameAndWent(2)) << "a left press told as a right one";
    ASSERT_TRUE(qb::pressCameAndWent(1, &x, &y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    EXPECT_FALSE(qb::pressCameAndWent(1, &x, &y)) << "told twice";

    tapNoted(10, 20, 2);
    tapNoted(30, 40, 1);
    EXPECT_TRUE(qb::pressCameAndWent(2));
    ASSERT_TRUE(qb::pressCameAndWent(1, &x, &y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);

    tapNoted(50, 60, 1);
    tapNoted(70, 80, 2);
    qb::forgetPresses();
    EXPECT_FALSE(qb::pressCameAndWent(1)) << "a forgotten press";
    EXPECT_FALSE(qb::pressCameAndWent(2)) << "a forgotten press";
}

// The main menu's buttons: taps on the line PLAY and HIGH share, on an
// outline and outside every button do nothing; the tap on HELP selects it,
// shown pressed through the wait after the press, then raised again. A tap
// made before the wait began is not for it.
TEST(MousePresses, TheButtonsTakeATapStrictlyInsideAButton)
{
    qbtest::headlessKeyboard();  // a timer, whose rest() is looked through here
    TIMER_DRIVER *plain = timer_driver;
    TIMER_DRIVER hooked = *timer_driver;
    hooked.rest = lookAtRest;
    timer_driver = &hooked;
    qbtest::releaseAll();
    clear_to_color(screen, 250);
    clear_to_color(qb::back, 250);
    qb::showButton(0, 7, 190, 259);
    tapNoted(240, 304);  // HIGH, before the wait

    qbtest::PlayerThread hand([](qbtest::PlayerThread &p) {
        const int nothing[][2] = {{240, 289}, {190, 334}, {240, 259}, {100, 100}, {240, 364}};
        for (const auto &at : nothing) {
            tapNoted(at[0], at[1]);
            qbtest::sleepMs(30);
        }
        if (p.gameReturned())
            return;
        tapNoted(240, 334);
    });
    int pick = qb::checkMouse(0, 7, 190, 259);
    hand.finished();
    timer_driver = plain;

    EXPECT_EQ(pick, 3);
    EXPECT_EQ(edgeAtRest, 190 - 6) << "HELP not shown pressed";
    EXPECT_GT(pressedLabelAtRest, 20) << "HELP's label not in the pressed colour";
    EXPECT_EQ(qb::mouse, 0);
    EXPECT_EQ(qbtest::at(screen, 240, 320), 190 + 6) << "HELP not shown raised again";
}

}  // namespace
