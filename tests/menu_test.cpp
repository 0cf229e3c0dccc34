// The main menu and player selection, run headless with a hand on the mouse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "headless.h"
#include "held_input.h"
#include "spans.h"
#include "shell/buttons.h"
#include "shell/menu.h"
#include "state/state.h"

namespace {

class PlayerPick : public ::testing::TestWithParam<int> {};

TEST_P(PlayerPick, SetsThePlayersOfTheGameAndTouchesNoOthers)
{
    qbtest::headless();
    const int players = GetParam();
    mouse_b = 0;
    qb::multi = 0;
    for (int &p : qb::inGame)
        p = 7;
    clear_to_color(qb::back, 250);
    clear_to_color(screen, 250);

    qbtest::PlayerThread hand([players](qbtest::PlayerThread &p) {
        p.waitFor([] { return qbtest::at(screen, 144, 394) == 83; });
        p.press(140 + 50 * (players - 1) + 25, 415);
    });
    qb::playerPick();
    hand.finished();

    EXPECT_EQ(qb::multi, players);
    for (int p = 0; p < 5; p++)
        EXPECT_EQ(qb::inGame[p], p >= 1 && p <= players ? 1 : 7) << "player " << p;

    // On the screen: the emptied field, the four boxes and the two-tone text.
    EXPECT_EQ(qbtest::at(screen, 60, 300), 72);
    EXPECT_EQ(qbtest::at(screen, 250, 30), qbtest::at(qb::back, 250, 30)) << "shown at once";
    const int faces[4] = {83, 198, 96, 23};
    for (int b = 0; b < 4; b++)
        EXPECT_EQ(qbtest::at(screen, 140 + 50 * b + 4, 394), faces[b]) << "box " << b + 1;
    std::set<int> top = qbtest::coloursIn(screen, 41, 70, 439, 100);   // rows 0 and 1
    std::set<int> low = qbtest::coloursIn(screen, 41, 150, 439, 180);  // rows 2 and 3
    EXPECT_TRUE(top.count(215) && !top.count(35));
    EXPECT_TRUE(low.count(35) && !low.count(215));
}

INSTANTIATE_TEST_SUITE_P(OneToFour, PlayerPick, ::testing::Values(1, 2, 3, 4));

// The sound switch off and on again, with real samples playing through the
// click and the restarted music, then EXIT. The hand reports what it saw.
void switchTwiceThenExit()
{
    qbtest::headless();
    qb::click = create_sample(8, 0, 11025, 2000);
    qb::start1 = create_sample(8, 0, 11025, 2000);
    qb::soundCard = qb::install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL);
    mouse_b = 0;
    // The menu ends the program itself: the hand is never joined.
    // Each press waits for the menu on the screen, and each report for the
    // switch's new face there, by the clock.
    qbtest::PlayerThread hand([](qbtest::PlayerThread &p) {
        auto shown = [](int face) { return [face] { return qbtest::at(screen, 184, 44) == face; }; };
        int face = 198;
        for (int n = 0; n < 2; n++) {
            p.waitFor(shown(face));
            p.press(240, 55);
            face = face == 198 ? 83 : 198;
            p.waitFor(shown(face));
            std::fprintf(stderr, "[%s %d %d]", qb::pButton[0].text, qb::pButton[0].face,
                         qbtest::at(screen, 184, 44));
        }
        p.press(240, 424);
    });
    qb::menu();
}

TEST(MenuDeathTest, SoundSwitchFlipsBothWaysAndExitEndsWith97)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(switchTwiceThenExit(), ::testing::ExitedWithCode(97),
                "^\\[Sound Off 83 83\\]\\[Sound On 198 198\\]$");
}

}  // namespace
