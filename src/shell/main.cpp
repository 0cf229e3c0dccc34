#include <allegro.h>

#include "scores/scorefile.h"
#include "shell/menu.h"
#include "shell/startup.h"
#include "shell/title.h"

int main()
{
    qb::main();            // library, devices, display, tick counter, resources, sound
    qb::clearLeftovers();  // what a killed write-back left beside the score file
    qb::startUp();         // the title screen
    qb::menu();            // until EXIT ends the program
}
END_OF_MAIN()
