// refused: stop_sample.*ambiguous
// The same for stopping one.
#include "state/state.h"

namespace qb {
void stopConst() { stop_sample(static_cast<const SAMPLE *>(start1)); }
}  // namespace qb
