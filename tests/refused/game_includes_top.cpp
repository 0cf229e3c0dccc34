// refused: shell/menu\.h
// The game is played from the menu, and cannot call it.
#include "shell/menu.h"
