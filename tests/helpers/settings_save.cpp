// The player's display choice kept in the settings file, as the game keeps
// it after F11, for tests that stop it part-way from outside (a kill at a
// chosen system call):
//   settings_save window N   a window at scale N (0: the largest that fits)
//   settings_save fullscreen N
// The settings file is the one the environment names (XDG_CONFIG_HOME).
#include <cstdlib>
#include <cstring>

#include "platform/i_options.h"

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    qb::displayWanted.fullscreen = std::strcmp(argv[1], "fullscreen") == 0;
    qb::displayWanted.scale = std::atoi(argv[2]);
    qb::saveDisplayChoice();
    return 0;
}
