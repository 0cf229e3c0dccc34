#include <allegro.h>

#include "platform/i_options.h"
#include "scores/scorefile.h"
#include "shell/menu.h"
#include "shell/startup.h"
#include "shell/title.h"

int main(int argc, char **argv)
{
    int status = qb::readCommandLine(argc, argv);  // --help, --version, --window ...
    if (status >= 0)
        return status;
    qb::main();            // library, devices, display, tick counter, resources, sound
    qb::clearScoreLeftovers();  // what a killed write-back left beside the score file
    qb::startUp();         // the title screen
    qb::menu();            // until EXIT ends the program
}
END_OF_MAIN()
