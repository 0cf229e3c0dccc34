// The game's 640x480 picture on today's desktops.
//
// The game draws every screen into a 640x480, 256-colour picture, as it
// always has. On an X display that picture is shown in a window the desktop
// manages: in full screen (the game's own mode) a window at the screen's
// own size, shown by the window manager as full screen, the picture scaled
// by the largest whole number that fits and centred on black; or, at the
// player's choice, a window at a whole-number scale of its own. F11 switches
// between the two at any moment. Each picture pixel is a sharp k x k square.
//
// A thread of the platform presents the picture: it looks every few
// milliseconds at the lines the game has drawn on, and copies to the display
// only what changed, scaled, with the mouse pointer over it. While nothing
// changes it copies nothing. Palette changes are the library's own: its
// display driver shows them at once.
//
// The names below hide the library's own inside namespace qb, so the game
// draws on `screen`, reads `mouse_x` and `mouse_y`, shows and places the
// pointer as it always has, all in the picture's 640x480 coordinates.
#ifndef QB_PLATFORM_I_DISPLAY_H
#define QB_PLATFORM_I_DISPLAY_H

#include <allegro.h>

namespace qb {

// The picture the game draws on. Until the display is open (and in a build
// without one: the tests' memory screen) it is the library's screen itself.
struct screenBitmap {
    operator BITMAP *() const;
};
extern const screenBitmap screen;

// The pointer's place in the picture.
struct mouseCoordinate {
    int axis;  // 0 x, 1 y
    operator int() const;
};
extern const mouseCoordinate mouse_x, mouse_y;

// Shows the pointer over the picture (any bitmap but NULL), or hides it.
void show_mouse(BITMAP *bmp);
void show_mouse(screenBitmap);

// Places the pointer at (x, y) of the picture.
void position_mouse(int x, int y);

// The library's rest(): a display switch asked for with F11 is made first.
void rest(unsigned int ms);

// Opens the display for the 640x480 picture: on X as the player wants it
// (displayWanted), elsewhere the library's own mode. 0 on success.
int openDisplay(int card, int w, int h, int v_w, int v_h);

// Makes the switch between full screen and a window that F11 asked for, if
// it did; called by the game's waits, where nothing is being drawn.
void takeDisplaySwitch();

// Sleeps ns nanoseconds, or less when input from the X server (a key, the
// pointer, a click) is taken in meanwhile: the game's waits look again at
// once.
void sleepUntilInput(long ns);

// The whole-number scale of the picture on the display now (1 until open).
int displayScale();

// The largest whole-number scale at which a 640x480 picture fits in w x h,
// at least 1.
int largestScale(int w, int h);

// Copies the lines of src (640 wide, 8 bits a pixel) from y0 to y1 and
// columns x0 to x1 into dst at scale k: each pixel a k x k square at
// (k * x, k * y). The presenting step.
void scaleLines(BITMAP *src, BITMAP *dst, int k, int x0, int x1, int y0, int y1);

// The picture the game draws on and the copy of what is shown of it, made
// once (by openDisplay; a benchmark makes them without a display). The
// picture, or NULL without the memory for it.
BITMAP *openPicture();

// The presenting step, one look: the picture's lines drawn on since the
// last look, and those the pointer left or came to, composed with the
// pointer; what differs from what is shown (all of it, with all) is
// written into dst (640k x 480k, 8 bits a pixel) at scale k, and put (when
// not NULL) called for each band written, in dst's pixels. Whether
// anything was written.
bool presentChanges(BITMAP *dst, int k, bool all, void (*put)(int x, int y, int w, int h));

}  // namespace qb

#endif
