// The table of every clickable screen button, and choosing one with the mouse.
#ifndef QB_SHELL_BUTTONS_H
#define QB_SHELL_BUTTONS_H

namespace qb {

struct placeButton {
    int xs, ys, xe, ye;  // relative to the screen's offset, inclusive
    int border, face;
    char text[30];
};

extern placeButton pButton[28];  // row 4 is no button
extern int mouse;                // 1: the next button drawn is drawn pressed

// Rows start .. end-1, placed at (xplace, yplace), drawn into back.
void showButton(int start, int end, int xplace, int yplace);
void buttonLabel(int a, int xplace, int yplace);

// Waits for a left-button press strictly inside one of rows start .. end-1,
// shows it pressed with a click, waits for the release, returns its row.
int checkMouse(int start, int end, int xplace, int yplace);

// True when (x, y) lies strictly inside row a placed at (xplace, yplace).
bool buttonHit(int a, int xplace, int yplace, int x, int y);

}  // namespace qb

#endif
