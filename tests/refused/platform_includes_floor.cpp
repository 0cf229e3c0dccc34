// refused: shell/present\.h
// The platform and the game's state lie below everything: no screen code.
#include "shell/present.h"
