// refused: scores/tables\.h
// The floor of the shell draws boxes and buttons; it knows no high scores.
#include "scores/tables.h"
