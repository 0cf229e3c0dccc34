// The score panel beside the play field.
#ifndef QB_GAME_SCOREPANEL_H
#define QB_GAME_SCOREPANEL_H

namespace qb {

void displayScore();  // draws into back only

}  // namespace qb

#endif
