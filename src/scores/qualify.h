// Entering a finished player's results into the high-score tables.
#ifndef QB_SCORES_QUALIFY_H
#define QB_SCORES_QUALIFY_H

namespace qb {

extern char text[30];  // the name being typed

void checkHigh();         // for player; score[player] is not 0
void getNames();          // asks player for a name into playName[player]
int getText(int count);   // one key applied to text: the new count, or 99 on Enter

}  // namespace qb

#endif
