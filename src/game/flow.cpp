// A whole game: every player still in the game plays one round a pass, the
// passes climb through the rounds and levels, and the game ends after a
// pass that found nobody left.
#include "game/flow.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "game/field.h"
#include "game/panels.h"
#include "game/scorepanel.h"
#include "game/turn.h"
#include "shell/present.h"
#include "state/state.h"

namespace qb {

void roundSettings(int numRound)
{
    round = (numRound - 1) % 4 + 1;
    level = (numRound + 3) / 4;
    colNum = (numRound - 1) % 4 + 3;
    minLine = 2 * level + 6;
    if (round == 4)
        minLine = 8;
}

void roundQuota()
{
    squares = 10 * level + 90;
    if (round == 4) {
        startBonus = score[player];
        squares = 100;
    }
}

void play()
{
    int numRound, gameTime, allFinish;

    for (int i = 0; i < 5; i++) {
        score[i] = 0;
        inGame[i] = 1;
        strcpy(playName[i], blankName);
        scoreSingle[i] = 0;
        scoreMulti[i] = 0;
        scoreBonus[i] = 0;
    }
    inGame[0] = 0;
    oldScore = 0;
    lastScore = 0;
    singleScore = 0;
    multiScore = 0;
    bonusScore = 0;

    displayScore();
    wipeScreen();
    showBack(4);
    gameTime = 50;
    allFinish = 1;
    numRound = 1;

    for (;;) {
        gameTime = gameTime - 1;
        roundSettings(numRound);
        if (allFinish == 0)
            break;
        allFinish = 0;

        for (player = 1; player <= multi; player++) {
            srandom(time(NULL));  // for everyone, also a player who is out
            if (inGame[player] == 0)
                continue;
            displayScore();
            message();
            wipeScreen();
            roundQuota();
            allFinish = allFinish + 1;
            playerContinue = 1;
            if (turnLoop(gameTime) == abandoned)
                return;  // Esc: the game is abandoned, straight to the menu
            if (inGame[player] == 0) {
                loser();
                wipeScreen();
            }
        }
        numRound = numRound + 1;
    }
    fade_out(4);
}

}  // namespace qb
