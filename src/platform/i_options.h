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

// Reads the settings file, then the command line over it. -1 when the game
// is to start; otherwise the exit status to end with at once, after what
// was asked for (the usage, the version, a complaint) has been printed.
int readCommandLine(int argc, char **argv);

// Keeps the player's last choice in the settings file.
void saveDisplayChoice();

}  // namespace qb

#endif
