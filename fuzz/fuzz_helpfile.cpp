// Any bytes as "quohelp.txt": every page the viewer can ask for is read and
// drawn line by line on the (memory) screen.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "headless.h"
#include "shell/help.h"
#include "state/state.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qbfuzz::startInScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qbfuzz::writeInput("quohelp.txt", data, size);

    for (int section = 2; section <= 12; section++) {
        qb::readPage(section);
        qb::showHelp(section);
    }
    return 0;
}
