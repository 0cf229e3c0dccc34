// Writing the high-score file so that nothing can tear it: neither a quit
// signal (a logout, a shutdown, Ctrl-C) nor a kill or a power cut leaves a
// file that is part old table and part new.
//
// Where it can, the whole new image goes to a temporary file beside the
// file (beside the file a symbolic link points to), is flushed to the disk
// and renamed over it: the file is then the old one or the new one, and a
// link stays a link. Where that cannot be done, the image is written in
// place with a single write while the quit signals wait.
#ifndef QB_PLATFORM_I_REPLACE_H
#define QB_PLATFORM_I_REPLACE_H

#include <cstddef>

namespace qb {

// Writes size bytes over the start of the file at path, which fd holds open
// (from qb::open); the bytes after them stay as they are. The file is
// replaced when it is a regular file with one name that the player may read
// and write and a new file can be made beside it; the new file keeps the
// old one's mode, owner and group. Otherwise (more than one hard link, a
// directory the player cannot write, a failure on the way) the bytes go in
// place with one write. fd's offset is left after the bytes. A negative fd
// writes nothing.
void writeWhole(int fd, const char *path, const void *bytes, std::size_t size);

// open(path, O_WRONLY | O_CREAT, mode), then the bytes written at its start:
// a missing file (or the missing end of a dangling link) appears with all
// its bytes or not at all; a file that exists is written in place, as above.
// Returns the write-only descriptor, positioned after the bytes, or -1.
int createWhole(const char *path, int mode, const void *bytes, std::size_t size);

// Ends the game as SIGTERM ends it, even when the game was started to
// ignore that signal: at once, or, while a write-back is under way, as soon
// as the file is whole. May be called from any thread.
void endWhenWhole();

// Removes the temporary files that a write-back cut short by a kill left
// beside the file at path (or beside the file its link points to).
void clearLeftovers(const char *path);

}  // namespace qb

#endif
