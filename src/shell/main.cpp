#include <allegro.h>

#include "shell/startup.h"

int main()
{
    return qb::main();
}
END_OF_MAIN()
