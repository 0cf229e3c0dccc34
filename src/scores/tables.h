// The high-score screens.
#ifndef QB_SCORES_TABLES_H
#define QB_SCORES_TABLES_H

namespace qb {

void high();                // the screen with its six buttons, until OK
void highScore(int hpick);  // table hpick (1-5) drawn into back

}  // namespace qb

#endif
