// One access of the score file in the working directory, as the game makes
// it, for tests that stop it part-way from outside (a signal or a kill at a
// chosen system call):
//   scorefile_run update   a game's results entered (the name already typed)
//   scorefile_run view     the tables read for the high-score screen
//   scorefile_run start    what the game does to the file as it starts
// With --as-nobody as a second argument, run as user and group 65534 when
// started as root (who may write anything); an ordinary user runs as itself.
#include <unistd.h>

#include <cstring>

#include "scores/qualify.h"
#include "scores/scorefile.h"
#include "state/state.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    if (argc > 2 && std::strcmp(argv[2], "--as-nobody") == 0 && geteuid() == 0 &&
        (setgid(65534) != 0 || setuid(65534) != 0))
        return 3;
    qb::highDate = 20240615;
    qb::d.da_year = 2024;
    qb::d.da_mon = 6;
    qb::d.da_day = 15;
    if (std::strcmp(argv[1], "update") == 0) {
        qb::player = 1;
        std::strcpy(qb::playName[1], "Ann");
        qb::score[1] = 200000;  // first place of all time and of the month
        qb::scoreSingle[1] = 6000;
        qb::scoreMulti[1] = 0;
        qb::scoreBonus[1] = 0;
        qb::checkHigh();
    } else if (std::strcmp(argv[1], "view") == 0) {
        qb::readScores();
    } else if (std::strcmp(argv[1], "start") == 0) {
        qb::clearScoreLeftovers();
    } else {
        return 2;
    }
    return 0;
}
