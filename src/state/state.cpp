/*
 * Defines the globals through which start-up and the screens share data. The resource pointers are
 * null until start-up fills them, and title, title2 and lightBack become null again once the title
 * screen has used them.
 */
#include "state/state.h"

namespace qb {

int grid[20][20];
int topLeftX = 0, topLeftY = 0;
const int color[8] = {108, 83, 198, 96, 23, 190, 167, 72};

int player = 0;
int multi = 0;
int inGame[5];
char playName[5][30];
int32_t score[5];
int scoreSingle[5], scoreMulti[5], scoreBonus[5];
int singleScore = 0, multiScore = 0, bonusScore = 0;
int singlePlayer = 0, multiPlayer = 0, bonusPlayer = 0;
int32_t lastScore = 0;
int oldScore = 0, startBonus = 0;

int level = 0, round = 0, colNum = 0, minLine = 0, squares = 0;
int playerContinue = 0;

// volatile because the timer interrupt changes it while the main code runs.
volatile int32_t ynew = 0;
int32_t yold = 0;
int32_t highDate = 0;
struct date d;

const char blankName[30] = "----------";

int mouseCheck = 0;
int joyStick = 0;
int soundCard = 0;

PALETTE the_palette;
BITMAP *darkBack = nullptr, *lightBack = nullptr, *paused = nullptr;
BITMAP *title = nullptr, *title2 = nullptr, *playBox = nullptr;
BITMAP *back = nullptr, *cleanBack = nullptr, *scoreBox = nullptr;
DATAFILE *datafile = nullptr;
SAMPLE *clear1 = nullptr, *clear2 = nullptr, *clear3 = nullptr, *clear4 = nullptr, *clear5 = nullptr;
SAMPLE *pause1 = nullptr, *start1 = nullptr, *drop = nullptr, *gong1 = nullptr;
SAMPLE *level1 = nullptr, *spin = nullptr, *shigh = nullptr, *click = nullptr;

}  // namespace qb
