#include "platform/i_window.h"

namespace qb {

void dressWindow() {}

}  // namespace qb
