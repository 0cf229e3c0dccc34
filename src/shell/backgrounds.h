// The light and dark full-screen backgrounds and the score-panel backdrop,
// built from the two tile pictures.
#ifndef QB_SHELL_BACKGROUNDS_H
#define QB_SHELL_BACKGROUNDS_H

#include <allegro.h>

namespace qb {

void loadBacks();     // composes cleanBack and scoreBox once; frees lightBack
void refreshLight();  // cleanBack into back
void refreshDark();   // darkBack tiled over back

// The black-edge tidy-up of the light background, on any bitmap at least
// 640x480 whose outer three-pixel frame is already black.
void cleanEdges(BITMAP *bmp);

}  // namespace qb

#endif
