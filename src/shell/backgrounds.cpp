/*
 * Builds the backgrounds from two 160x120 tiles and copies them into back. loadBacks has to run
 * before refreshLight, which only copies the finished cleanBack, while refreshDark lays the
 * darkBack tiles afresh on each call.
 */
#include "shell/backgrounds.h"

#include "state/state.h"

namespace qb {

const int nextX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
const int nextY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// A highlight pixel that touches black turns black, at once, so later
// pixels of the scan see it as black too.
static void cleanPixel(BITMAP *bmp, int x, int y)
{
    // _getpixel and _putpixel do not clip. The strips in cleanEdges cover x 3 to 637 and y 3 to
    // 478, so the neighbours stay inside 640x480.
    if (_getpixel(bmp, x, y) != 215)
        return;
    for (int n = 0; n < 8; n++) {
        if (_getpixel(bmp, x + nextX[n], y + nextY[n]) == 0) {
            _putpixel(bmp, x, y, 0);
            return;
        }
    }
}

void cleanEdges(BITMAP *bmp)
{
    for (int x = 3; x <= 636; x++)          // top
        for (int y = 3; y <= 7; y++)
            cleanPixel(bmp, x, y);
    for (int x = 3; x <= 7; x++)            // left
        for (int y = 3; y <= 478; y++)
            cleanPixel(bmp, x, y);
    for (int x = 637; x >= 4; x--)          // bottom
        for (int y = 476; y >= 472; y--)
            cleanPixel(bmp, x, y);
    for (int x = 636; x >= 632; x--)        // right
        for (int y = 477; y >= 4; y--)
            cleanPixel(bmp, x, y);
}

void loadBacks()
{
    for (int a = 0; a < 4; a++)
        blit(darkBack, scoreBox, 0, 0, 0, 120 * a, 160, 120);
    rect(scoreBox, 0, 0, 144, 413, 202);

    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++)
            blit(lightBack, cleanBack, 0, 0, 160 * a, 120 * b, 160, 120);
    // The tile is gone after this, so a second call would have no source for cleanBack.
    destroy_bitmap(lightBack);
    lightBack = nullptr;

    // The frame must be drawn before cleanEdges, which spreads black inward from it.
    rect(cleanBack, 0, 0, 639, 479, 0);
    rect(cleanBack, 1, 1, 638, 478, 0);
    rect(cleanBack, 2, 2, 637, 477, 0);
    cleanEdges(cleanBack);
}

void refreshLight()
{
    blit(cleanBack, back, 0, 0, 0, 0, 640, 480);
}

void refreshDark()
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            blit(darkBack, back, 0, 0, 160 * i, 120 * j, 160, 120);
}

}  // namespace qb
