/*
 * Settles how the game is to be shown, full screen or window and at what scale, from built-in
 * defaults, the settings file and the command line, in rising order of precedence. The arguments
 * are parsed completely before the file is read, so a help request or a mistake ends the parse
 * with displayWanted untouched. The result lives in displayWanted, which is also what gets written
 * back when a choice is to be kept. Trouble with the settings file is reported on standard error
 * and does not stop the game.
 */
#include "platform/i_options.h"

#include "platform/i_settings.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#ifndef QB_VERSION
#error "QB_VERSION, the game's version, is set by the build"
#endif

namespace qb {

// Full screen, and a scale of 0, which stands for no scale chosen: readScale() never yields 0 for
// a number it accepts.
displayChoice displayWanted = {1, 0};

namespace {

const char programName[] = "quorbil";

// An argument as it can be shown on one line: a control character shows as '?'.
std::string shown(const char *arg)
{
    std::string s(arg);
    // The cast matters where char is signed: bytes from 0x80 up would be negative, count as below
    // 0x20, and turn UTF-8 names into question marks.
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return s;
}

void printUsage(FILE *to)
{
    std::string settings = settingsFile();
    if (settings.empty())
        settings = "none, as neither XDG_CONFIG_HOME nor HOME is an absolute path";
    char here[4096];
    // When the working directory cannot be had, the bare file name is shown instead.
    std::string scores = getcwd(here, sizeof here) ? std::string(here) + "/quoscore.dat" : "quoscore.dat";
    std::fprintf(to,
                 "Usage: %s [--fullscreen | --window] [--scale N]\n"
                 "       %s --help | --version\n"
                 "Quorbil, a falling-block colour puzzle for one to four players.\n"
                 "\n"
                 "  --fullscreen  fill the screen, the picture at the largest whole scale\n"
                 "                that fits (the default)\n"
                 "  --window      play in a window\n"
                 "  --scale N     the window's picture N times its size, N a whole number\n"
                 "                from 1 to %d (by default the largest that fits the desktop)\n"
                 "  -h, --help    print this help and end\n"
                 "  --version     print the name and version and end\n"
                 "\n"
                 "F11 switches between full screen and a window while the game runs; the\n"
                 "last switch (with the scale, when one was given) is kept in the settings\n"
                 "file for the next time. The command line goes before the file.\n"
                 "\n"
                 "Settings: $XDG_CONFIG_HOME/quorbil/quorbil.cfg, by default\n"
                 "  ~/.config/quorbil/quorbil.cfg\n"
                 "  (here: %s)\n"
                 "High scores: quoscore.dat in the directory the game runs in; the quorbil\n"
                 "  launcher runs it in $XDG_DATA_HOME/quorbil, by default\n"
                 "  ~/.local/share/quorbil\n"
                 "  (here: %s)\n",
                 programName, programName, maxScale, settings.c_str(), scores.c_str());
}

// One line naming what is wrong, then the usage, on standard error.
int misuse(const std::string &what)
{
    std::fprintf(stderr, "%s: %s\n", programName, what.c_str());
    printUsage(stderr);
    return 2;
}

bool startsWith(const char *arg, const char *prefix)
{
    return std::strncmp(arg, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// Returns 0 for anything refused: empty text, a sign, a space, a stray letter, or zero itself.
// Leading zeros pass, so "03" gives 3.
int readScale(const char *text)
{
    int n = 0;
    if (!*text)
        return 0;
    for (const char *c = text; *c; c++) {
        if (*c < '0' || *c > '9')
            return 0;
        n = n * 10 + (*c - '0');
        // Checked after each digit, so n is at most maxScale before the next multiplication and a
        // long run of digits cannot overflow it.
        if (n > maxScale)
            return 0;
    }
    return n;
}

// Returns -1 when the game should go on, otherwise the status to end with: 0 after help or
// version, 2 after misuse. Arguments are taken left to right, so a repeated option's last value
// wins, and --help hides mistakes that come after it but not those before.
int readCommandLine(int argc, char **argv)
{
    // What the command line says, -1 where it says nothing.
    displayChoice given = {-1, -1};
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
            if (i + 1 < argc)
                return misuse("unexpected argument '" + shown(argv[i + 1]) + "'");
            break;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            printUsage(stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("Quorbil %s\n"
                        "Free software under the GNU General Public License, version 3 or later;\n"
                        "there is no warranty, as far as the law allows.\n",
                        QB_VERSION);
            return 0;
        }
        if (std::strcmp(arg, "--window") == 0) {
            given.fullscreen = 0;
        } else if (std::strcmp(arg, "--fullscreen") == 0) {
            given.fullscreen = 1;
        } else if (std::strcmp(arg, "--scale") == 0 || startsWith(arg, "--scale=")) {
            // "--scale" is seven characters long, so arg[7] is either '=' or the terminating null.
            // "--scale=3" reads "3" from arg + 8; "--scale 3" takes the next argument and steps i
            // past it. "--scale=" leaves an empty text, which readScale() refuses.
            const char *n = arg[7] == '=' ? arg + 8 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!n)
                return misuse("--scale needs a whole number from 1 to " + std::to_string(maxScale));
            given.scale = readScale(n);
            if (!given.scale)
                return misuse("--scale takes a whole number from 1 to " + std::to_string(maxScale) + ", not '" +
                              shown(n) + "'");
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return misuse("unknown option '" + shown(arg) + "'");
        } else {
            // A lone "-" ends up here too, as it has no option letter after it.
            return misuse("unexpected argument '" + shown(arg) + "'");
        }
    }

    displayWanted = {1, 0};
    std::string file = settingsFile();
    if (!file.empty()) {
        std::string wrong = readDisplaySettings(file, displayWanted);
        if (!wrong.empty())
            std::fprintf(stderr, "%s: %s: %s\n", programName, file.c_str(), wrong.c_str());
    }
    // Each field is overridden by itself: with a window at scale 2 in the file, --fullscreen alone
    // gives {1, 2}, keeping the scale.
    if (given.fullscreen >= 0)
        displayWanted.fullscreen = given.fullscreen;
    if (given.scale >= 0)
        displayWanted.scale = given.scale;
    return -1;
}

// Writes displayWanted as it stands, values from the command line included. Without a settings
// path it silently does nothing.
void saveDisplayChoice()
{
    std::string file = settingsFile();
    if (file.empty())
        return;
    std::string wrong = writeDisplaySettings(file, displayWanted);
    if (!wrong.empty())
        std::fprintf(stderr, "%s: %s: the choice of %s is not kept: %s\n", programName, file.c_str(),
                     displayWanted.fullscreen ? "full screen" : "a window", wrong.c_str());
}

}  // namespace qb
