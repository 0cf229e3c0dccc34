// Clearing groups of one colour, with their chain and their scoring.
#ifndef QB_GAME_ELIMINATION_H
#define QB_GAME_ELIMINATION_H

namespace qb {

void eliminate();

}  // namespace qb

#endif
