// A whole game: passes over the players, levels and rounds.
#ifndef QB_GAME_FLOW_H
#define QB_GAME_FLOW_H

namespace qb {

void play();  // for the multi players chosen; returns to the menu when over or abandoned

}  // namespace qb

#endif
