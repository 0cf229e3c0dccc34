/*
 * Ties each table index to its record fields and to the player's matching result.
 */
#include "scores/category.h"

#include "state/state.h"

namespace qb {

// Row order must match playerValue()'s cases: row 2 ranks by mScore, case 2 supplies scoreMulti.
const category categories[5] = {
    {&data::hName, &data::hScore, &data::hDate},
    {&data::sName, &data::sScore, &data::sDate},
    {&data::mName, &data::mScore, &data::mDate},
    {&data::bName, &data::bScore, &data::bDate},
    {&data::name30, &data::score30, &data::date30},
};

int32_t playerValue(int t, int h)
{
    switch (t) {
    case 1: return scoreSingle[h];
    case 2: return scoreMulti[h];
    case 3: return scoreBonus[h];
    default: return score[h];  // all-time and this month
    }
}

}  // namespace qb
