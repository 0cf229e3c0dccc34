// The player's own settings file, $XDG_CONFIG_HOME/quorbil/quorbil.cfg, in
// the library's configuration format:
//
//   # a comment
//   [display]
//   mode = window
//   scale = 2
//
// Settings before the first section belong to every section, as the
// library reads them; names, section names and the words of the values are
// read whatever their case.
//
// The game reads and writes it itself, before the library is started and
// without touching the library's own configuration (allegro.cfg,
// ~/.allegrorc, which the sound output reads): the library's reader cannot
// tell a damaged or unreadable file from an empty one, and its writer
// rewrites a file in place and says nothing when that fails.
#ifndef QB_PLATFORM_I_SETTINGS_H
#define QB_PLATFORM_I_SETTINGS_H

#include "platform/i_options.h"

#include <string>

namespace qb {

// Where the settings file is: under $XDG_CONFIG_HOME when that is an
// absolute path, or else under $HOME/.config when HOME is one; "" when
// there is no such place, and then no settings are read or kept.
std::string settingsFile();

// What the file says of the display, over what choice holds. A missing file
// changes nothing and is no fault. A file that cannot be read, is no regular
// file, is longer than any settings file, holds a NUL byte or a line that is
// neither a comment, a section nor a setting, changes nothing; a value out
// of range is left out and the others are taken. Returns what is wrong with
// the file, and what is done instead, as part of a sentence ("line 3 ...;
// the defaults are used"); "" when nothing is wrong.
std::string readDisplaySettings(const std::string &file, displayChoice &choice);

// Keeps the choice in the file: the mode, and the scale unless it is 0 (the
// largest that fits). Every other line of a file that reads well stays as
// it was; a missing or damaged one is written afresh. The directories are
// made when missing (those of the configuration base 0700, the game's own
// 0755), and the file is written whole beside its place and then renamed
// onto it, so that the file is always the old one or the new one. A link in
// the file's place is followed, and its target replaced. Returns "" or what
// went wrong.
std::string writeDisplaySettings(const std::string &file, const displayChoice &choice);

}  // namespace qb

#endif
