#include "platform/i_options.h"

namespace qb {

displayChoice displayWanted = {1, 0};

int readCommandLine(int, char **)
{
    return -1;
}

void saveDisplayChoice() {}

}  // namespace qb
