#include "game/scorepanel.h"

#include <cstdio>

#include "state/state.h"

namespace qb {

void displayScore()
{
    static const char highLabel[4][17] = {"Last Score", "High Single", "High Mult.", "High Bonus"};
    // Every text has room for any score, sign included, so the panel keeps
    // its alignment however high the figures climb.
    char convert[5][12];
    char number[12];
    char lastAlpha[4][12];
    int place[5];
    int displayColor[4] = {35, 35, 35, 35};

    blit(scoreBox, back, 0, 0, 464, 33, 160, 414);

    // Highest score first; a player moves above another only with a
    // strictly higher score, so ties keep the players' order.
    for (int i = 1; i <= multi; i++) {
        place[i] = 1;
        for (int j = 1; j <= multi; j++)
            if (score[j] > score[i] || (score[j] == score[i] && j < i))
                place[i]++;
    }

    for (int i = 1; i <= multi; i++) {
        int y = 40 * place[i];
        snprintf(convert[i], sizeof convert[i], "%d", score[i]);
        snprintf(number, sizeof number, "#%d", i);
        textout(back, gameFont(2), number, 475, y, color[i]);
        int w = text_length(gameFont(1), convert[i]);
        if (i == player) {
            textout(back, gameFont(1), convert[i], 597 - w, y, 215);
            rect(back, 592 - w, y, 600, y + 28, 215);
        } else {
            textout(back, gameFont(1), convert[i], 600 - w, y, color[i]);
        }
    }

    snprintf(lastAlpha[0], sizeof lastAlpha[0], "%d", lastScore);
    snprintf(lastAlpha[1], sizeof lastAlpha[1], "%d", singleScore);
    snprintf(lastAlpha[2], sizeof lastAlpha[2], "%d", multiScore);
    snprintf(lastAlpha[3], sizeof lastAlpha[3], "%d", bonusScore);
    if (singleScore != 0)
        displayColor[1] = color[singlePlayer];
    if (multiScore != 0)
        displayColor[2] = color[multiPlayer];
    if (bonusScore != 0)
        displayColor[3] = color[bonusPlayer];

    for (int k = 0; k < 4; k++) {
        textout_centre(back, gameFont(2), highLabel[k], 536, 220 + 59 * k, displayColor[k]);
        textout(back, gameFont(2), lastAlpha[k], 555 - text_length(gameFont(2), lastAlpha[k]), 240 + 59 * k,
                displayColor[k]);
    }
}

}  // namespace qb
