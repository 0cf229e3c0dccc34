// refused: play_sample.*ambiguous
// A const sample would bypass the guard for a sample that failed to load.
#include "state/state.h"

namespace qb {
void playConst() { play_sample(static_cast<const SAMPLE *>(drop), 30, 125, 1000, 0); }
}  // namespace qb
