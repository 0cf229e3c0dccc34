// refused: game/flow\.h
// The high-score tables know nothing of the game that fills them.
#include "game/flow.h"
