#include "platform/i_wait.h"

#include "platform/i_display.h"

#include <time.h>

namespace qb {

namespace {
const long lookEveryNs = 4000000;  // under half the library's input period
}

void waitForInput()
{
    // Between two looks nothing is being drawn: the moment for F11's switch.
    takeDisplaySwitch();
    // A plain sleep rather than the library's rest(): the same wait on every
    // system driver, with or without a timer installed.
    timespec pause = {0, lookEveryNs};
    nanosleep(&pause, nullptr);
}

}  // namespace qb
