// Clearing groups of one colour, with their chain and their scoring.
#ifndef QB_GAME_ELIMINATION_H
#define QB_GAME_ELIMINATION_H

#include <allegro.h>

namespace qb {

void eliminate();

// A group's lists run from slot 1 and have room for every square of the
// field, so a group of any size is held whole.
constexpr int groupSlots = 20 * 20 + 1;

// Finds the group of squares of one value joined through their edges to
// the cell (startX, startY), which must be unmarked and not empty. Marks
// every square of it in check and lists their columns and rows in groupA
// and groupB from slot 1, in the order found; returns the group's size.
int searchGroup(int startX, int startY, int check[20][20], int groupA[groupSlots], int groupB[groupSlots]);

// The clear sound of the cassound-th group of a chain: clear1 to clear5
// in turn for the first fifteen groups, none before or after.
SAMPLE *clearSample(int cassound);

}  // namespace qb

#endif
