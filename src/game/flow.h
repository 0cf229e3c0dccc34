// A whole game: passes over the players, levels and rounds.
#ifndef QB_GAME_FLOW_H
#define QB_GAME_FLOW_H

namespace qb {

void play();  // for the multi players chosen; returns to the menu when over or abandoned

// The head of pass numRound (from 1): round, level, colNum and minLine.
void roundSettings(int numRound);

// Before a player's round: the quota in squares, and in the bonus round
// the score the bonus is measured from.
void roundQuota();

}  // namespace qb

#endif
