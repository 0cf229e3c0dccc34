#include "platform/i_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace qb {

int open(const char *path, int flags, int mode)
{
    // O_NONBLOCK only so that opening a FIFO cannot hang the game before it
    // is refused; regular files ignore it, and it is taken off again.
    int fd = ::open(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = why;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The whole file, or nothing when it cannot be read.
static std::vector<unsigned char> fileBytes(const char *path)
{
    std::vector<unsigned char> bytes;
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return bytes;
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    if (std::ferror(f))
        bytes.clear();
    std::fclose(f);
    return bytes;
}

// The type is the file's own (types cannot be static).
namespace {

// Reads numbers off a stretch of bytes; once a read runs past the end,
// every later one fails too.
class Reader {
  public:
    Reader(const unsigned char *p, std::size_t size) : p_(p), size_(size) {}
    bool ok() const { return ok_; }
    std::size_t left() const { return size_ - at_; }
    // Steps over n bytes and returns where they start, or null.
    const unsigned char *skip(uint64_t n)
    {
        if (!ok_ || n > left()) {
            ok_ = false;
            return nullptr;
        }
        const unsigned char *q = p_ + at_;
        at_ += static_cast<std::size_t>(n);
        return q;
    }
    int byte()
    {
        const unsigned char *q = skip(1);
        return q ? q[0] : 0;
    }
    // Big-endian, as the library's pack_mgetw and pack_mgetl.
    int mw()
    {
        const unsigned char *q = skip(2);
        return q ? (q[0] << 8) | q[1] : 0;
    }
    int32_t ml()
    {
        const unsigned char *q = skip(4);
        if (!q)
            return 0;
        uint32_t v = (uint32_t(q[0]) << 24) | (uint32_t(q[1]) << 16) | (uint32_t(q[2]) << 8) | q[3];
        int32_t s;
        std::memcpy(&s, &v, sizeof s);
        return s;
    }
    // Little-endian, as pack_igetw and pack_igetl.
    int iw()
    {
        const unsigned char *q = skip(2);
        return q ? q[0] | (q[1] << 8) : 0;
    }
    int32_t il()
    {
        const unsigned char *q = skip(4);
        if (!q)
            return 0;
        uint32_t v = q[0] | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16) | (uint32_t(q[3]) << 24);
        int32_t s;
        std::memcpy(&s, &v, sizeof s);
        return s;
    }

  private:
    const unsigned char *p_;
    std::size_t size_, at_ = 0;
    bool ok_ = true;
};

}  // namespace

static constexpr int32_t id(char a, char b, char c, char d)
{
    return int32_t((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
                   (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d)));
}

const int32_t packedMagic = id('s', 'l', 'h', '!');    // the rest LZSS-compressed
const int32_t unpackedMagic = id('s', 'l', 'h', '.');  // the rest as it stands
const int32_t datafileMagic = id('A', 'L', 'L', '.');
const int32_t propertyType = id('p', 'r', 'o', 'p');
const int32_t fontType = id('F', 'O', 'N', 'T');

// Object types the library hands to a loader of their own. Apart from
// fonts the game has no use for them, so they are not checked but refused;
// every other type is read as plain bytes.
const int32_t otherLoadedTypes[] = {id('F', 'I', 'L', 'E'), id('S', 'A', 'M', 'P'),
                                    id('M', 'I', 'D', 'I'), id('B', 'M', 'P', ' '),
                                    id('R', 'L', 'E', ' '), id('C', 'M', 'P', ' '),
                                    id('X', 'C', 'M', 'P')};

// Far beyond any datafile of fonts; a stream that unpacks to more is refused.
const std::size_t unpackLimit = 64u << 20;

// Unpacks the library's LZSS stream: a flag byte for every eight items, a
// set bit for a literal byte, a clear one for a 12-bit position and 4-bit
// length into the 4096-byte window. The library leaves the window's last 18
// bytes uninitialised at the start, so a stream that copies from them
// before writing them does not add up.
static bool unpack(const unsigned char *in, std::size_t size, std::vector<unsigned char> &out)
{
    const int N = 4096, F = 18, threshold = 2;
    std::vector<unsigned char> window(N, 0);
    std::vector<bool> known(N, false);
    for (int k = 0; k < N - F; k++)
        known[k] = true;
    int r = N - F;
    unsigned flags = 0;
    std::size_t at = 0;
    for (;;) {
        if (((flags >>= 1) & 256) == 0) {
            if (at >= size)
                return true;
            flags = in[at++] | 0xFF00;
        }
        if (flags & 1) {
            if (at >= size)
                return true;
            unsigned char c = in[at++];
            window[r] = c;
            known[r] = true;
            r = (r + 1) & (N - 1);
            out.push_back(c);
        } else {
            if (size - at < 2)
                return true;
            int i = in[at] | ((in[at + 1] & 0xF0) << 4);
            int j = (in[at + 1] & 0x0F) + threshold;
            at += 2;
            for (int k = 0; k <= j; k++) {
                int from = (i + k) & (N - 1);
                if (!known[from])
                    return false;
                unsigned char c = window[from];
                window[r] = c;
                known[r] = true;
                r = (r + 1) & (N - 1);
                out.push_back(c);
            }
        }
        if (out.size() > unpackLimit)
            return false;
    }
}

// A font in the range layout, as the library's read_font takes it: ranges
// of glyphs, all one-bit or all 8-bit (a mix would be drawn with the wrong
// routines), each range a first and last character and that many glyphs,
// every one-bit glyph at least a pixel wide.
// The older fixed and proportional layouts are not ours and not taken.
static bool fontAddsUp(Reader &in)
{
    int16_t height = static_cast<int16_t>(in.mw());
    if (height != 0)
        return false;
    int ranges = in.mw();
    if (!in.ok() || ranges < 1)
        return false;
    int kind = -1;  // 1 one-bit glyphs, 8 bitmaps
    for (int n = 0; n < ranges && in.ok(); n++) {
        int depth = in.byte();
        int k = (depth == 1 || depth == 255) ? 1 : (depth == 0 || depth == 8) ? 8 : -1;
        if (k < 0 || (kind >= 0 && k != kind))
            return false;
        kind = k;
        int32_t begin = in.ml(), end = in.ml();
        if (!in.ok() || begin < 0 || end < begin || end == INT32_MAX)
            return false;
        for (int64_t glyph = begin; glyph <= end && in.ok(); glyph++) {
            uint64_t w = static_cast<uint64_t>(in.mw()), h = static_cast<uint64_t>(in.mw());
            // The library draws a one-bit glyph pixel by pixel until it
            // has drawn its width, so one of no width runs off the screen.
            if (kind == 1 && w == 0)
                return false;
            in.skip(kind == 1 ? (w + 7) / 8 * h : w * h);
        }
    }
    return in.ok();
}

// The datafile proper, after its packfile magic: "ALL.", the number of
// objects, then properties and objects, each object a type and a chunk of
// stated size. The first three objects are the game's fonts.
static bool objectsAddUp(Reader &in)
{
    if (in.ml() != datafileMagic)
        return false;
    int32_t count = in.ml();
    if (!in.ok() || count < 3)
        return false;
    for (int32_t object = 0; object < count;) {
        int32_t type = in.ml();
        if (!in.ok())
            return false;
        if (type == propertyType) {
            in.ml();  // the property's name
            int32_t size = in.ml();
            if (size < 0 || !in.skip(static_cast<uint64_t>(size)))
                return false;
            continue;
        }
        in.ml();  // the unpacked size, which the library does not use
        int32_t size = in.ml();
        // A chunk packed on its own is read by rules of its own; the
        // game's datafile has none.
        if (size < 0)
            return false;
        const unsigned char *body = in.skip(static_cast<uint64_t>(size));
        if (!body)
            return false;
        for (int32_t other : otherLoadedTypes)
            if (type == other)
                return false;
        if (type == fontType) {
            Reader font(body, static_cast<std::size_t>(size));
            if (!fontAddsUp(font))
                return false;
        } else if (object < 3) {
            return false;
        }
        object++;
    }
    return true;
}

bool datafileAddsUp(const unsigned char *bytes, std::size_t size)
{
    Reader head(bytes, size);
    int32_t magic = head.ml();
    if (!head.ok())
        return false;
    if (magic == unpackedMagic) {
        Reader in(bytes + 4, size - 4);
        return objectsAddUp(in);
    }
    if (magic != packedMagic)
        return false;
    std::vector<unsigned char> plain;
    if (!unpack(bytes + 4, size - 4, plain))
        return false;
    Reader in(plain.data(), plain.size());
    return objectsAddUp(in);
}

DATAFILE *load_datafile(const char *filename)
{
    std::vector<unsigned char> bytes = fileBytes(filename);
    if (!datafileAddsUp(bytes.data(), bytes.size()))
        return nullptr;
    return ::load_datafile(filename);
}

bool bmpComplete(const unsigned char *bytes, std::size_t size)
{
    Reader in(bytes, size);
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
    uint32_t compression = 0;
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
    const uint32_t rgb = 0, bitFields = 3;
    if (compression != bitFields && palette > 0)
        in.skip(static_cast<uint64_t>(palette));
    if (height < 0)
        height = -height;
    if (width < 0)
        width = 0;  // the library reads no pixels then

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
    }
    // Run-length pictures have no size to hold them to beyond the header.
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
