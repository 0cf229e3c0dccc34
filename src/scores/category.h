// The five tables of the score file, each three members of every record.
#ifndef QB_SCORES_CATEGORY_H
#define QB_SCORES_CATEGORY_H

#include <cstdint>

#include "scores/scorefile.h"

namespace qb {

struct category {
    char (data::*name)[30];
    int32_t data::*score;
    int32_t data::*date;
};

// All-time, single group, multiple group, bonus round, this month: the order
// of the tables on the high-score screen and of the qualification passes.
extern const category categories[5];

// The value player h brings to table t (0 to 4) from the last game.
int32_t playerValue(int t, int h);

}  // namespace qb

#endif
