// The program-wide state of Quorbil: the play field, the players and their
// scores, the round in progress, the tick counter, and the resources every
// screen draws with. All of it lives for the whole run.
#ifndef QB_STATE_STATE_H
#define QB_STATE_STATE_H

#include <allegro.h>
#include <cstdint>

#include "platform/i_system.h"

namespace qb {

// ---- the play field and the falling block
extern int grid[20][20];        // [column][row]: 7 empty, 1..6 a square, 0 a hole
extern int topLeftX, topLeftY;  // the falling block's top-left cell; topLeftY 20 = landed
extern const int color[8];      // palette index of cell value 0..7 and of players 1..4

// ---- the players (entries 1..4 of each per-player array are used)
extern int player;              // whose round or results are being handled
extern int multi;               // players of the current or last game, 0 before the first
extern int inGame[5];           // 1 in the game, 0 out, 2 bonus round ended by a full top
extern char playName[5][30];
extern int32_t score[5];
extern int scoreSingle[5], scoreMulti[5], scoreBonus[5];
extern int singleScore, multiScore, bonusScore;
extern int singlePlayer, multiPlayer, bonusPlayer;
extern int32_t lastScore;
extern int oldScore, startBonus;

// ---- the round in progress
extern int level, round, colNum, minLine, squares;
extern int playerContinue;

// ---- time and date
extern volatile int32_t ynew;   // hundredths of a second since start-up
extern int32_t yold;            // ynew at the block's placing and its last timed fall
extern int32_t highDate;        // today as year * 10000 + month * 100 + day
extern struct date d;           // today, read once at start-up

extern const char blankName[30];  // "----------"

// ---- devices found at start-up
extern int mouseCheck;  // mouse buttons, or negative when there is no mouse
extern int joyStick;    // 0 when a joystick is present
extern int soundCard;   // 0 when digital sound works

// ---- resources
extern PALETTE the_palette;
extern BITMAP *darkBack, *lightBack, *paused, *title, *title2, *playBox;
extern BITMAP *back, *cleanBack, *scoreBox;
extern DATAFILE *datafile;  // objects 0, 1, 2: font 0, font 1, font 2
extern SAMPLE *clear1, *clear2, *clear3, *clear4, *clear5;
extern SAMPLE *pause1, *start1, *drop, *gong1, *level1, *spin, *shigh, *click;

// Font n of the datafile.
inline FONT *gameFont(int n) { return static_cast<FONT *>(datafile[n].dat); }

}  // namespace qb

#endif
