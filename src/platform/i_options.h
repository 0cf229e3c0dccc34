// How the player wants the picture shown: full screen or in a window, and at
// what scale, from the command line and the player's own settings file.
#ifndef QB_PLATFORM_I_OPTIONS_H
#define QB_PLATFORM_I_OPTIONS_H

namespace qb {

struct displayChoice {
    int fullscreen;  // 1 full screen (the game's own mode), 0 a window
    int scale;       // the window's whole-number scale; 0 the largest that fits
};

// What the player asked for; full screen at the largest scale until the
// settings file or the command line says otherwise.
extern displayChoice displayWanted;

// The largest scale a player may ask for: 32 times 640x480 is already
// larger than any screen made.
const int maxScale = 32;

// Reads the settings file, then the command line over it. -1 when the game
// is to start; otherwise the exit status to end with at once, after what
// was asked for (the usage, the version, a complaint) has been printed.
// The command line is read first, so --help, --version and a mistake answer
// without looking at the settings file; nothing of the library is started.
//
//   --fullscreen, --window   the mode (the last one given counts)
//   --scale N, --scale=N     the window's scale, 1 to maxScale
//   -h, --help               the usage on standard output, status 0
//   --version                the name and version, status 0
//   --                       the end of the options
// Anything else (an unknown option, a bad scale, an argument that is no
// option) is one line on standard error naming it, then the usage there
// too, status 2.
int readCommandLine(int argc, char **argv);

// Keeps the player's last choice in the settings file: the mode, and the
// scale when there is one (0, the largest that fits, is kept by keeping no
// scale). A failure is one line on standard error; the game goes on.
void saveDisplayChoice();

// The scale a text gives: a whole number from 1 to maxScale in decimal
// digits and nothing else, or 0 when the text is no such number.
int readScale(const char *text);

}  // namespace qb

#endif
