// Any bytes as "quoscore.dat": the five tables are read and drawn, a
// player's results are entered and written back, and the tables are drawn
// again with that player's rows highlighted.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "headless.h"
#include "scores/qualify.h"
#include "scores/scorefile.h"
#include "scores/tables.h"
#include "state/state.h"

namespace {

int32_t wordAt(const uint8_t *data, size_t size, size_t at)
{
    uint32_t v = 0;
    for (size_t k = 0; k < 4; k++)
        v |= static_cast<uint32_t>(at + k < size ? data[at + k] : 0) << (8 * k);
    int32_t s;
    std::memcpy(&s, &v, 4);
    return s;
}

void drawAll()
{
    for (int hpick = 1; hpick <= 5; hpick++) {
        clear_bitmap(qb::back);
        qb::highScore(hpick);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qbfuzz::startInScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qbfuzz::writeInput("quoscore.dat", data, size);

    std::memset(qb::list, 0, sizeof qb::list);
    qb::code = 0;
    qb::highDate = 20240615;
    qb::d.da_year = 2024;
    qb::d.da_mon = 6;
    qb::d.da_day = 15;

    // Two players of the last game: the second named after the file's first
    // name, so rows from the file can match; their values come from the
    // file's first scores, so they can equal them.
    qb::multi = 2;
    std::strcpy(qb::playName[1], "Fuzz");
    std::memset(qb::playName[2], 0, 30);
    std::memcpy(qb::playName[2], data, size < 29 ? size : 29);
    for (int h = 1; h <= 2; h++) {
        qb::score[h] = wordAt(data, size, 32) ^ (h - 1);
        qb::scoreSingle[h] = wordAt(data, size, 72);
        qb::scoreMulti[h] = wordAt(data, size, 112);
        qb::scoreBonus[h] = wordAt(data, size, 152);
    }
    if (qb::score[1] == 0)  // a finished player's total is never 0
        qb::score[1] = 1;

    drawAll();
    qb::player = 1;
    qb::checkHigh();
    drawAll();
    return 0;
}
