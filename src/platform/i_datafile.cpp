// The datafile: read whole and walked as the library's loader reads it,
// every object after the three fonts included, since the library loads them
// all; only a file the loader gets through without harm is handed on.
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/i_bytes.h"
#include "platform/i_files.h"

namespace qb {

namespace {

constexpr int32_t id(char a, char b, char c, char d)
{
    return int32_t((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
                   (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d)));
}

const int32_t packedMagic = id('s', 'l', 'h', '!');    // the rest LZSS-compressed
const int32_t unpackedMagic = id('s', 'l', 'h', '.');  // the rest as it stands
const int32_t datafileMagic = id('A', 'L', 'L', '.');
const int32_t propertyType = id('p', 'r', 'o', 'p');
const int32_t fontType = id('F', 'O', 'N', 'T');
const int32_t fileType = id('F', 'I', 'L', 'E');
const int32_t sampleType = id('S', 'A', 'M', 'P');
const int32_t midiType = id('M', 'I', 'D', 'I');
const int32_t bitmapType = id('B', 'M', 'P', ' ');
const int32_t rleSpriteType = id('R', 'L', 'E', ' ');
const int32_t compiledType = id('C', 'M', 'P', ' ');
const int32_t modeXCompiledType = id('X', 'C', 'M', 'P');
// The mark that ends the library's table of loaders, a loaded datafile and
// a list of properties: as an object's type the library finds it in its free
// slots, whose loader is no function at all.
const int32_t endType = -1;

// Far beyond any datafile of fonts; a stream that unpacks to more is refused.
const std::size_t unpackLimit = 64u << 20;
// Datafiles nested deeper than this are refused: the library loads each
// level inside the one around it, and a file of a few hundred kilobytes
// could nest deep enough to run it out of stack.
const int nestingLimit = 1000;
// The glyphs of the older font layouts, from the space on.
const int oldFontGlyphs = 224;

// Unpacks the library's LZSS stream: a flag byte for every eight items, a
// set bit for a literal byte, a clear one for a 12-bit position and 4-bit
// length into the 4096-byte window. The library leaves the window's last 18
// bytes uninitialised at the start, so a stream that copies from them
// before writing them does not add up. With a wanted size the library stops
// the moment it has that many bytes, and a stream that ends first is cut;
// without one it unpacks to the end of its input. Where the last byte
// wanted comes from a copy, the library's reader does not yet count the
// stream as ended (endsInCopy).
bool unpack(ByteReader &in, std::size_t wanted, bool toEnd, std::vector<unsigned char> &out,
            bool *endsInCopy = nullptr)
{
    const int N = 4096, F = 18, threshold = 2;
    std::vector<unsigned char> window(N, 0);
    std::vector<bool> known(N, false);
    for (int k = 0; k < N - F; k++)
        known[k] = true;
    int r = N - F;
    unsigned flags = 0;
    auto done = [&] { return !toEnd && out.size() >= wanted; };
    if (done())
        return true;
    // A byte out: into the window and the output; true once all is out.
    auto emit = [&](unsigned char c) {
        window[r] = c;
        known[r] = true;
        r = (r + 1) & (N - 1);
        out.push_back(c);
        return done();
    };
    for (;;) {
        if (((flags >>= 1) & 256) == 0) {
            if (in.left() < 1)
                return toEnd;
            flags = static_cast<unsigned>(in.byte()) | 0xFF00;
        }
        if (flags & 1) {
            if (in.left() < 1)
                return toEnd;
            if (emit(static_cast<unsigned char>(in.byte())))
                return true;
        } else {
            if (in.left() < 2)
                return toEnd;
            int lo = in.byte(), hi = in.byte();
            int i = lo | ((hi & 0xF0) << 4);
            int j = (hi & 0x0F) + threshold;
            for (int k = 0; k <= j; k++) {
                int from = (i + k) & (N - 1);
                if (!known[from])
                    return false;
                if (emit(window[from])) {
                    if (endsInCopy)
                        *endsInCopy = true;
                    return true;
                }
            }
        }
        if (out.size() > unpackLimit)
            return false;
    }
}

// What the library makes of a bitmap of a colour depth: the bytes of a
// pixel in memory and in the file. A depth it cannot make is refused.
struct Depth {
    int memory, file;
};
bool depthOf(int bits, bool alpha, Depth &d)
{
    switch (bits) {
    case 8: d = {1, 1}; return true;
    case 15: case 16: d = {2, 2}; return true;
    case 24: d = {3, alpha ? 4 : 3}; return true;
    case 32: d = {4, alpha ? 4 : 3}; return true;
    default: return false;
    }
}

// w × h pixels of a depth: the library counts the bytes in an int, and reads
// the pixels one after another; both must fit.
bool pixelsFit(ByteReader &in, uint64_t w, uint64_t h, const Depth &d)
{
    return w * h * static_cast<uint64_t>(d.memory) + 1 <= INT_MAX &&
           in.skip(w * h * static_cast<uint64_t>(d.file)) != nullptr;
}

// A font as the library's loader takes it. A 16-bit height first: above
// zero the older fixed layout (224 glyphs eight pixels wide, a byte a row),
// below zero the older proportional one (up to 224 8-bit bitmaps, as many as
// the object holds), zero the range layout: ranges of glyphs, each a depth
// byte, a first and last character and that many glyphs, all one-bit or all
// in colour (the font draws every range with the routines of its last), the
// colour ones 8-bit or in a depth the library turns into 8 bits. A font the
// game draws has no one-bit glyph of no width: the library draws such a
// glyph pixel by pixel until it has drawn its width, and runs off the screen.
// The proportional layout is read until the object's reader says it has
// ended; in an object packed on its own whose stream ends inside a copy
// (readsOn) it has not, and the library reads glyphs on from what follows
// the object, unless all 224 are in it.
bool fontReadable(ByteReader &in, bool drawn, bool readsOn)
{
    int16_t height = static_cast<int16_t>(in.mw());
    if (!in.ok())
        return false;
    if (height > 0)
        return in.skip(static_cast<uint64_t>(oldFontGlyphs) * static_cast<uint64_t>(height));
    if (height < 0) {
        int n = 0;
        for (; n < oldFontGlyphs && in.left() > 0; n++) {
            uint64_t w = static_cast<uint64_t>(in.mw()), h = static_cast<uint64_t>(in.mw());
            if (!in.skip(w * h))
                return false;
        }
        return n == oldFontGlyphs || !readsOn;
    }
    int ranges = in.mw();
    if (!in.ok() || ranges < 1)
        return false;
    int kind = -1;  // 1 one-bit glyphs, 8 bitmaps
    for (int n = 0; n < ranges && in.ok(); n++) {
        int depth = in.byte();
        int32_t begin = in.ml(), end = in.ml();
        if (!in.ok() || begin < 0 || end == INT32_MAX)
            return false;
        // A range of no glyphs (its last character one before its first),
        // as the library's dat tool writes for a picture added as a font,
        // asks nothing of its depth: the library makes no bitmap for it.
        // The game draws none such.
        bool empty = end == begin - 1 && !drawn;
        if (end < begin && !empty)
            return false;
        Depth d{1, 1};
        int k = 8;
        if (depth == 1 || depth == 255)
            k = 1;
        else if (!depthOf(depth == 0 ? 8 : depth, false, d) && !empty)
            return false;
        if (kind >= 0 && k != kind)
            return false;
        kind = k;
        for (int64_t glyph = begin; glyph <= end && in.ok(); glyph++) {
            uint64_t w = static_cast<uint64_t>(in.mw()), h = static_cast<uint64_t>(in.mw());
            if (kind == 1) {
                if (drawn && w == 0)
                    return false;
                in.skip((w + 7) / 8 * h);
            } else if (!pixelsFit(in, w, h, d)) {
                return false;
            }
        }
    }
    return in.ok();
}

// A sample: bits (negative for stereo), frequency, length, then the sound,
// a byte or a 16-bit word a value, for which the library allocates at once.
bool sampleReadable(ByteReader &in)
{
    int bits = static_cast<int16_t>(in.mw());
    in.mw();  // the frequency
    uint64_t length = static_cast<uint32_t>(in.ml());
    if (!in.ok())
        return false;
    uint64_t channels = bits < 0 ? 2 : 1;
    uint64_t width = (bits == 8 || bits == -8) ? 1 : 2;
    return in.skip(length * channels * width) != nullptr;
}

// A MIDI tune: its divisions, then 32 tracks, each a length and that many
// bytes, which the library allocates at once.
bool midiReadable(ByteReader &in)
{
    in.mw();
    for (int track = 0; track < 32; track++) {
        int32_t length = in.ml();
        if (length > 0)
            in.skip(static_cast<uint64_t>(length));
    }
    return in.ok();
}

// A bitmap, also as a compiled sprite is stored: the depth (negative with
// an alpha channel), width, height and the pixels.
bool bitmapReadable(ByteReader &in)
{
    int bits = static_cast<int16_t>(in.mw());
    uint64_t w = static_cast<uint64_t>(in.mw()), h = static_cast<uint64_t>(in.mw());
    Depth d;
    return in.ok() && depthOf(bits < 0 ? -bits : bits, bits < 0, d) && pixelsFit(in, w, h, d);
}

// A run-length sprite: depth, width, height, the size of its data, then the
// data. 8-bit data is copied as it stands into that size. Deeper data the
// library unpacks line by line into that size, each line runs of pixels
// and skips (negative counts) up to an end-of-line word, then draws it to
// turn it into 8 bits: every line must stay inside the width and the whole
// inside the size. The library allocates the size at once, before it reads
// a line (and a failed allocation there frees the datafile twice): the
// lines in memory never take more than 4/3 of their bytes in the file, so
// a size above twice the object's bytes is more than any sprite needs.
bool rleSpriteReadable(ByteReader &in)
{
    const uint64_t objectBytes = in.left();
    int bits = static_cast<int16_t>(in.mw());
    bool alpha = bits < 0;
    if (alpha)
        bits = -bits;
    int64_t w = in.mw(), h = in.mw();
    int32_t size = in.ml();
    Depth d;
    if (!in.ok() || size < 0 || !depthOf(bits, alpha, d) ||
        static_cast<uint64_t>(w * h * d.memory) + 1 > INT_MAX)
        return false;
    if (bits == 8)
        return in.skip(static_cast<uint64_t>(size)) != nullptr;
    bool words = bits <= 16;
    int64_t entries = 0;
    for (int64_t y = 0; y < h; y++) {
        int64_t pos = 0;
        for (;;) {
            int64_t c = words ? int64_t(static_cast<int16_t>(in.iw())) : int64_t(in.il());
            if (!in.ok())
                return false;
            if (words ? c == static_cast<int16_t>(0xF81F) : c == 0x00FF00FF)
                break;
            entries++;
            if (c < 0) {
                pos -= c;
            } else {
                // The 15-bit drawing ends a line at this count.
                if (bits == 15 && c == 0x7C1F)
                    return false;
                pos += c;
                entries += c;
                in.skip(static_cast<uint64_t>(c) * static_cast<uint64_t>(d.file));
            }
            if (pos > w || !in.ok())
                return false;
        }
        entries++;
    }
    return entries * (words ? 2 : 4) <= size && static_cast<uint64_t>(size) <= 2 * objectBytes;
}

bool objectsAddUp(ByteReader &in, int depth);

// One object's data as its type's loader reads it.
bool objectReadable(int32_t type, ByteReader &body, bool drawnFont, bool readsOn, int depth)
{
    if (type == fontType)
        return fontReadable(body, drawnFont, readsOn);
    if (type == fileType)
        return depth < nestingLimit && objectsAddUp(body, depth + 1);
    if (type == sampleType)
        return sampleReadable(body);
    if (type == midiType)
        return midiReadable(body);
    if (type == bitmapType || type == compiledType || type == modeXCompiledType)
        return bitmapReadable(body);
    if (type == rleSpriteType)
        return rleSpriteReadable(body);
    return true;  // plain bytes, read as they stand
}

// The objects of a datafile, or of one nested in it: their number, then
// properties and objects, each object a type and a chunk: the size packed
// (which the library does not use) and the size unpacked, negative when the
// chunk is packed on its own. The library unpacks such a chunk from where it
// stands until it has that many bytes. In the game's own file (depth 0)
// the first three objects are its fonts.
bool objectsAddUp(ByteReader &in, int depth)
{
    int32_t count = in.ml();
    // The library makes room for one more than the number and marks the
    // end there, so a negative one would write past it.
    if (!in.ok() || count < (depth == 0 ? 3 : 0))
        return false;
    for (int32_t object = 0; object < count;) {
        int32_t type = in.ml();
        if (!in.ok())
            return false;
        if (type == propertyType) {
            // A property named by the end mark ends the list it joins, and
            // the library loses what it holds.
            int32_t name = in.ml();
            int32_t size = in.ml();
            if (name == endType || size < 0 || !in.skip(static_cast<uint64_t>(size)))
                return false;
            continue;
        }
        bool font = depth == 0 && object < 3;
        if (type == endType || (font && type != fontType))
            return false;
        in.ml();
        int32_t size = in.ml();
        if (!in.ok() || size == INT32_MIN)
            return false;
        std::vector<unsigned char> plain;
        const unsigned char *at;
        bool readsOn = false;
        if (size >= 0) {
            at = in.skip(static_cast<uint64_t>(size));
            if (!at)
                return false;
        } else {
            if (!unpack(in, static_cast<std::size_t>(-static_cast<int64_t>(size)), false, plain, &readsOn))
                return false;
            at = plain.data();
            size = static_cast<int32_t>(plain.size());
        }
        ByteReader body(at, static_cast<std::size_t>(size));
        if (!objectReadable(type, body, font, readsOn, depth))
            return false;
        object++;
    }
    return true;
}

}  // namespace

bool datafileAddsUp(const unsigned char *bytes, std::size_t size)
{
    ByteReader head(bytes, size);
    int32_t magic = head.ml();
    if (!head.ok())
        return false;
    std::vector<unsigned char> plain;
    ByteReader rest(bytes + 4, size - 4);
    if (magic == packedMagic) {
        if (!unpack(rest, 0, true, plain))
            return false;
        rest = ByteReader(plain.data(), plain.size());
    } else if (magic != unpackedMagic) {
        return false;
    }
    return rest.ml() == datafileMagic && objectsAddUp(rest, 0);
}

DATAFILE *load_datafile(const char *filename)
{
    std::vector<unsigned char> bytes = fileBytes(filename);
    if (!datafileAddsUp(bytes.data(), bytes.size()))
        return nullptr;
    return ::load_datafile(filename);
}

}  // namespace qb
