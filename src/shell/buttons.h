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

// Each screen's rows lie together in the table, in this order; a range ends
// where the next begins.
constexpr int menuRows = 0;     // the sound switch, PLAY, HIGH, HELP, INFO, EXIT
constexpr int playerRows = 7;   // 1 to 4 players
constexpr int tableRows = 11;   // the five high-score tables, then OK
constexpr int tableOk = 16;
constexpr int helpRows = 17;    // the ten help topics, then OK
constexpr int helpOk = 27;      // also the information page's one button
constexpr int rowsEnd = 28;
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
