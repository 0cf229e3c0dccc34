// The game's own icon, at the sizes the desktop's icon theme has it
// (dist/icons/), for the window to show.
#ifndef QB_PLATFORM_I_ICON_H
#define QB_PLATFORM_I_ICON_H

#include <cstdint>
#include <cstring>

namespace qb {

// A picture is drawn in characters, one a pixel: iconCodes[k] stands for
// the colour iconColours[k], as 0xAARRGGBB (0 where it is see-through).
extern const char iconCodes[];
extern const uint32_t iconColours[];

struct IconPicture {
    int size;                 // width and height, in pixels
    const char *const *rows;  // size rows of size characters, top row first
};

// 64, 128 and 256 pixels square, smallest first.
const int iconPictureCount = 3;
extern const IconPicture iconPictures[iconPictureCount];

// The pixel at (x, y) as 0xAARRGGBB.
inline uint32_t iconPixel(const IconPicture &picture, int x, int y)
{
    const char *at = std::strchr(iconCodes, picture.rows[y][x]);
    return at ? iconColours[at - iconCodes] : 0;
}

}  // namespace qb

#endif
