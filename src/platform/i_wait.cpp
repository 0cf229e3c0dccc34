#include "platform/i_wait.h"

#include "platform/i_display.h"

namespace qb {

namespace {
const long lookEveryNs = 4000000;  // under half the library's input period
}

void waitForInput()
{
    // Between two looks nothing is being drawn: the moment for F11's switch.
    takeDisplaySwitch();
    // A plain sleep rather than the library's rest() (the same wait on every
    // system driver, with or without a timer installed), cut short when
    // the X server's input comes in.
    sleepUntilInput(lookEveryNs);
}

}  // namespace qb
