// The game's own files, opened and loaded so that a damaged file, or what is
// no file at all, is refused instead of taking the game down or hanging it.
//
// Game code lives in namespace qb; the functions declared here hide the
// library's and the system's own of the same name inside it, so the game's
// calls read as they always have. Include this only where the game opens its
// own files: open() here refuses anything but a regular file.
#ifndef QB_PLATFORM_I_FILES_H
#define QB_PLATFORM_I_FILES_H

#include <allegro.h>

#include <cstddef>

namespace qb {

// open(2) for a file of the game's own in the working directory, symbolic
// links followed as open(2) follows them, but only ever a regular file: a
// directory, a FIFO or a device, at the name or at the end of its link, is
// refused with -1 (errno EISDIR or EINVAL), as a file that cannot be opened,
// and a FIFO is refused without waiting for a writer or a reader.
// Everything else is as open(2) does it.
int open(const char *path, int flags, int mode = 0);

// load_bitmap(), except that a BMP file is first walked as the library
// reads it (i_pictures.cpp) and refused with NULL, as a picture that cannot
// be read, when it is shorter than its header says, when its width or
// height is negative, or when its run-length rows would be written past
// their ends or past the picture. Other files go to the library as they are.
BITMAP *load_bitmap(const char *filename, RGB *pal);

// Whether the library reads the bytes of a BMP file whole and safely.
bool bmpComplete(const unsigned char *bytes, std::size_t size);

// load_datafile(), except that the file is first read whole and walked as
// the library's loader walks it (i_datafile.cpp): the packfile and datafile
// magics, every property's and object's header and stated size against what
// the file holds, the first three objects fonts that the game can draw, and
// every later object as far as its type's loader would otherwise allocate
// or write more than the file holds. A file that does not add up is refused
// with NULL, as a datafile that cannot be loaded.
DATAFILE *load_datafile(const char *filename);

// The check alone, on the bytes of a datafile.
bool datafileAddsUp(const unsigned char *bytes, std::size_t size);

}  // namespace qb

#endif
