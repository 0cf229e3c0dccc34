// The pictures: a BMP file is walked as the library's loader reads it, and
// only one that it reads whole and inside the picture it makes is handed on.
#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/i_bytes.h"
#include "platform/i_files.h"

namespace qb {

namespace {

const uint32_t rgb = 0, rle8 = 1, rle4 = 2, bitFields = 3;
// The most memory a picture's pixels may take.
const uint64_t pictureLimit = 64u << 20;

// A run-length picture, walked from the bottom row up as the library
// writes it: runs of one colour and literal stretches (two pixels to a byte
// in RLE4, padded to a 16-bit word), and the escapes for the end of a row,
// the end of the picture and a displacement right and up. The library
// writes every pixel where the stream puts it, so a run past the row, a
// displacement past the picture or a stream that stops before its end
// would write outside the picture or read on past the file.
bool runsStayInside(ByteReader &in, int64_t width, int64_t height, bool four)
{
    int64_t line = height - 1;
    for (;;) {
        int64_t pos = 0;
        for (;;) {
            int count = in.byte(), value = in.byte();
            if (!in.ok())
                return false;
            if (count > 0) {
                if (line < 0 || pos + count > width)
                    return false;
                pos += count;
            } else if (value == 0) {
                break;  // the end of the row
            } else if (value == 1) {
                return true;  // the end of the picture
            } else if (value == 2) {
                int right = in.byte(), up = in.byte();
                pos += right;
                line -= up;
                if (!in.ok() || pos > width || line < 0)
                    return false;
            } else {
                if (line < 0 || pos + value > width)
                    return false;
                if (!in.skip(four ? (value + 3) / 4 * 2 : value + (value & 1)))
                    return false;
                pos += value;
            }
        }
        if (--line < 0)
            return true;
    }
}

}  // namespace

bool bmpComplete(const unsigned char *bytes, std::size_t size)
{
    ByteReader in(bytes, size);
    if (in.iw() != 19778)  // "BM"
        return false;
    in.il();  // the file size it claims, which the library does not use
    in.il();  // reserved
    uint32_t offBits = static_cast<uint32_t>(in.il());
    int32_t headerSize = in.il();
    if (!in.ok())
        return false;

    int64_t width, height;
    int bitCount;
    uint32_t compression = rgb;
    int32_t palette;  // bytes between the header and the pixels
    if (headerSize == 40) {
        width = in.il();
        height = in.il();
        in.iw();  // planes
        bitCount = in.iw();
        compression = static_cast<uint32_t>(in.il());
        in.skip(20);
        palette = static_cast<int32_t>(offBits - 54);
    } else if (headerSize == 12) {
        width = in.iw();
        height = in.iw();
        in.iw();
        bitCount = in.iw();
        palette = static_cast<int32_t>(offBits - 26);
    } else {
        return false;
    }
    if (!in.ok())
        return false;
    // The library keeps the width and height it reads as unsigned 32-bit
    // numbers in longs of 64 bits, so a negative width, or the negative
    // height of a picture stored top row first, is a size of some four
    // thousand million: it asks for memory no one has and cannot make the
    // picture.
    if (width < 0 || height < 0)
        return false;
    int bytesPerPixel = bitCount == 24 ? 3 : bitCount == 16 ? 2 : bitCount == 32 ? 4 : 1;
    // The library counts the picture's bytes in an int, and one that does
    // not fit is made too small for its rows; it keeps a pointer to each
    // row besides, which a picture of no width but thousands of millions
    // of rows would have it make before it reads a pixel.
    uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > INT_MAX || pixels * bytesPerPixel + 1 + 8 * static_cast<uint64_t>(height) > INT_MAX)
        return false;
    // The library makes the whole picture before it reads a pixel of it, so
    // a few bytes that claim thousands of millions of pixels would have the
    // game take gigabytes to start. No picture for a 640x480 screen comes
    // near this.
    if (pixels * bytesPerPixel > pictureLimit)
        return false;
    if (compression != bitFields && palette > 0)
        in.skip(static_cast<uint64_t>(palette));

    if (compression == rgb) {
        switch (bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32:
            in.skip(static_cast<uint64_t>((width * bitCount + 31) / 32 * 4) *
                    static_cast<uint64_t>(height));
            break;
        default:
            break;  // read as a blank picture
        }
    } else if (compression == bitFields) {
        in.il();  // red mask
        in.il();  // green mask
        uint32_t blue = static_cast<uint32_t>(in.il());
        in.skip(static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                (blue == 0xFF ? 4 : 2));
    } else if (compression == rle8 || compression == rle4) {
        return in.ok() && runsStayInside(in, width, height, compression == rle4);
    }
    return in.ok();
}

BITMAP *load_bitmap(const char *filename, RGB *pal)
{
    const char *dot = std::strrchr(filename, '.');
    if (dot && strcasecmp(dot, ".bmp") == 0) {
        std::vector<unsigned char> bytes = fileBytes(filename);
        if (!bmpComplete(bytes.data(), bytes.size()))
            return nullptr;
    }
    return ::load_bitmap(filename, pal);
}

}  // namespace qb
