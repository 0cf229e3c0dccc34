// Damaged run-time files: a datafile cut short or with headers that do not
// add up, and pictures cut short, are refused before the library reads
// them, and the real program says which file and ends with status 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "headless.h"
#include "platform/i_files.h"
#include "shellscreens.h"
#include "xgame.h"

namespace {

using qbtest::Bytes;

Bytes dataFile(const std::string &name) { return qbtest::readFile(qbtest::dataDir() + "/" + name); }

void writeFile(const std::string &path, const Bytes &b) { qbtest::writeFile(b, path); }

// Where the n-th "FONT" object's type stands in the datafile.
std::size_t fontAt(const Bytes &b, int n)
{
    for (std::size_t k = 0; k + 4 <= b.size(); k++)
        if (std::memcmp(&b[k], "FONT", 4) == 0 && n-- == 0)
            return k;
    return 0;
}

void putBig32(Bytes &b, std::size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        b[at + k] = static_cast<unsigned char>(v >> (24 - 8 * k));
}

bool addsUp(const Bytes &b) { return qb::datafileAddsUp(b.data(), b.size()); }

// --- the datafile ---------------------------------------------------------

// A font object is laid out as "FONT", its unpacked and stored sizes, then
// the body: a 16-bit height (0), the number of ranges, and for each range
// its depth byte, first and last character, and the glyphs.
struct Damage {
    const char *what;
    void (*apply)(Bytes &);
};

void PrintTo(const Damage &d, std::ostream *os) { *os << d.what; }

const Damage damages[] = {
    {"packfile magic", [](Bytes &b) { b[3] = 'x'; }},
    {"datafile magic", [](Bytes &b) { b[7] = 'x'; }},
    {"two objects: fewer than the three fonts", [](Bytes &b) { putBig32(b, 8, 2); }},
    {"more objects than the file holds", [](Bytes &b) { putBig32(b, 8, 0x7fffffff); }},
    {"property size negative", [](Bytes &b) { putBig32(b, 20, 0xfffffff0u); }},
    {"property size past the end", [](Bytes &b) { putBig32(b, 20, 0x00ffffff); }},
    {"font stored size past the end", [](Bytes &b) { putBig32(b, fontAt(b, 1) + 8, 0x00ffffff); }},
    {"font stored as a packed chunk", [](Bytes &b) {
         putBig32(b, fontAt(b, 0) + 8, static_cast<uint32_t>(-100));
     }},
    {"font stored size too small for its glyphs", [](Bytes &b) { putBig32(b, fontAt(b, 2) + 8, 40); }},
    {"font in the old fixed layout, its glyphs past the object", [](Bytes &b) {
         b[fontAt(b, 0) + 12] = 0x40;
         b[fontAt(b, 0) + 13] = 8;
     }},
    {"font with no ranges", [](Bytes &b) { b[fontAt(b, 1) + 14] = 0; b[fontAt(b, 1) + 15] = 0; }},
    {"range of an unknown depth", [](Bytes &b) { b[fontAt(b, 0) + 16] = 4; }},
    {"range that ends before it begins", [](Bytes &b) { putBig32(b, fontAt(b, 0) + 21, 5); }},
    {"glyph wider than the font holds", [](Bytes &b) {
         b[fontAt(b, 2) + 25] = 0xff;
         b[fontAt(b, 2) + 26] = 0xff;
     }},
    {"one-bit glyph of no width", [](Bytes &b) {
         b[fontAt(b, 1) + 25] = 0;
         b[fontAt(b, 1) + 26] = 0;
     }},
    {"first object plain data, not a font", [](Bytes &b) { std::memcpy(&b[fontAt(b, 0)], "DATA", 4); }},
    {"an object of a type the game has no use for", [](Bytes &b) { std::memcpy(&b[fontAt(b, 1)], "SAMP", 4); }},
};

class DamagedDatafile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedDatafile, IsRefusedBeforeTheLibraryReadsIt)
{
    qbtest::headless();
    Bytes b = dataFile("qbdataf.dat");
    ASSERT_TRUE(addsUp(b));
    GetParam().apply(b);
    EXPECT_FALSE(addsUp(b));
    std::string path = qbtest::scratchDir("damaged") + "/damaged.dat";
    writeFile(path, b);
    EXPECT_EQ(qb::load_datafile(path.c_str()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Headers, DamagedDatafile, ::testing::ValuesIn(damages));

// Cut points: in the magics, the header, each font's header and body, and
// one byte short of the whole.
std::vector<std::size_t> cutPoints(const Bytes &b)
{
    std::vector<std::size_t> cuts = {0, 3, 4, 8, 11, 30, 59, 60, 61};
    for (int n = 0; n < 3; n++) {
        std::size_t at = fontAt(b, n), next = n < 2 ? fontAt(b, n + 1) : b.size();
        cuts.insert(cuts.end(), {at + 2, at + 8, at + 12, at + 20, at + 200, (at + next) / 2});
    }
    cuts.push_back(b.size() - 1);
    return cuts;
}

TEST(CutDatafile, EveryCutIsRefusedAndTheWholeFileLoadsItsThreeFonts)
{
    qbtest::headless();
    Bytes b = dataFile("qbdataf.dat");
    std::string path = qbtest::scratchDir("damaged") + "/cut.dat";
    for (std::size_t cut : cutPoints(b)) {
        ASSERT_LT(cut, b.size());
        Bytes part(b.begin(), b.begin() + static_cast<long>(cut));
        EXPECT_FALSE(addsUp(part)) << "cut to " << cut << " bytes";
        writeFile(path, part);
        EXPECT_EQ(qb::load_datafile(path.c_str()), nullptr) << "cut to " << cut << " bytes";
    }
    writeFile(path, b);
    DATAFILE *dat = qb::load_datafile(path.c_str());
    ASSERT_NE(dat, nullptr);
    for (int n = 0; n < 3; n++)
        EXPECT_EQ(dat[n].type, DAT_FONT);
    EXPECT_EQ(dat[3].type, DAT_END);
    EXPECT_GT(text_length(static_cast<FONT *>(dat[1].dat), "Quorbil"), 0);
    unload_datafile(dat);
}

// The same datafile compressed as the library packs files: "slh!" and an
// LZSS stream of flag bytes, literal bytes and back references into a 4 KB
// window that starts filled with zeros except for its last 18 bytes.
Bytes packed(const Bytes &plain, int referenceFrom)
{
    Bytes body(plain.begin() + 4, plain.end());
    Bytes out = {'s', 'l', 'h', '!'};
    // The object count's three zero bytes are copied from the window.
    std::size_t zeros = 4;
    for (std::size_t k = 0; k < body.size();) {
        std::size_t flagAt = out.size();
        out.push_back(0);
        for (int bit = 0; bit < 8 && k < body.size(); bit++) {
            if (k == zeros) {
                out.push_back(static_cast<unsigned char>(referenceFrom & 0xff));
                out.push_back(static_cast<unsigned char>((referenceFrom >> 4) & 0xf0));  // 3 bytes
                k += 3;
            } else {
                out[flagAt] |= static_cast<unsigned char>(1 << bit);
                out.push_back(body[k++]);
            }
        }
    }
    return out;
}

TEST(PackedDatafile, LoadsWhenItUnpacksToAWholeFileAndNotFromTheUnsetWindow)
{
    qbtest::headless();
    Bytes plain = dataFile("qbdataf.dat");
    ASSERT_EQ(plain[8], 0);
    ASSERT_EQ(plain[10], 0);
    std::string path = qbtest::scratchDir("damaged") + "/packed.dat";

    Bytes good = packed(plain, 0);
    EXPECT_TRUE(addsUp(good));
    writeFile(path, good);
    DATAFILE *dat = qb::load_datafile(path.c_str());
    ASSERT_NE(dat, nullptr) << "the library read it otherwise";
    EXPECT_EQ(dat[2].type, DAT_FONT);
    unload_datafile(dat);

    EXPECT_FALSE(addsUp(packed(plain, 4090))) << "copied from the unset end of the window";
    Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    EXPECT_FALSE(addsUp(cut));
}

// --- objects after the fonts ----------------------------------------------

void appendBig(Bytes &b, uint32_t v, int n = 4)
{
    for (int k = n - 1; k >= 0; k--)
        b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

// An object as the library stores it: its type, the size packed and
// unpacked, and the body.
Bytes object(const char *type, const Bytes &body)
{
    Bytes b(type, type + 4);
    appendBig(b, static_cast<uint32_t>(body.size()));
    appendBig(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The same packed on its own: the unpacked size stored negative, the body
// as an LZSS stream of literal bytes only.
Bytes packedObject(const char *type, const Bytes &body)
{
    Bytes stream;
    for (std::size_t k = 0; k < body.size(); k += 8) {
        stream.push_back(0xff);
        stream.insert(stream.end(), body.begin() + static_cast<long>(k),
                      body.begin() + static_cast<long>(std::min(k + 8, body.size())));
    }
    Bytes b(type, type + 4);
    appendBig(b, static_cast<uint32_t>(stream.size()));
    appendBig(b, static_cast<uint32_t>(-static_cast<int32_t>(body.size())));
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

// Packed on its own with the stream's last three bytes a copy of the three
// before them, which must be the same.
Bytes packedEndingInCopy(const char *type, const Bytes &body)
{
    const int n = static_cast<int>(body.size()) - 3;
    Bytes stream;
    for (int k = 0; k <= n; k += 8) {
        std::size_t flagAt = stream.size();
        stream.push_back(0);
        for (int item = k; item < std::min(k + 8, n + 1); item++) {
            if (item < n) {
                stream[flagAt] |= static_cast<unsigned char>(1 << (item - k));
                stream.push_back(body[static_cast<std::size_t>(item)]);
            } else {
                int from = (4096 - 18 + n - 3) & 4095;  // where the three before went in the window
                stream.push_back(static_cast<unsigned char>(from & 0xff));
                stream.push_back(static_cast<unsigned char>((from >> 8) << 4));  // three bytes
            }
        }
    }
    Bytes b(type, type + 4);
    appendBig(b, static_cast<uint32_t>(stream.size()));
    appendBig(b, static_cast<uint32_t>(-static_cast<int32_t>(body.size())));
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

// The game's datafile with more objects after its three fonts.
Bytes withObjects(const std::vector<Bytes> &objects)
{
    Bytes b = dataFile("qbdataf.dat");
    putBig32(b, 8, static_cast<uint32_t>(3 + objects.size()));
    for (const Bytes &o : objects)
        b.insert(b.end(), o.begin(), o.end());
    return b;
}

// Bodies of the types the library has loaders of its own for.
Bytes sample(int bits, uint32_t length, std::size_t bytes)
{
    Bytes b;
    appendBig(b, static_cast<uint32_t>(bits), 2);
    appendBig(b, 11025, 2);
    appendBig(b, length);
    b.resize(b.size() + bytes, 0x80);
    return b;
}

Bytes bitmap(int bits, int w, int h, std::size_t bytes)
{
    Bytes b;
    appendBig(b, static_cast<uint32_t>(bits), 2);
    appendBig(b, static_cast<uint32_t>(w), 2);
    appendBig(b, static_cast<uint32_t>(h), 2);
    b.resize(b.size() + bytes, 7);
    return b;
}

Bytes midi(uint32_t firstTrack, std::size_t bytes)
{
    Bytes b;
    appendBig(b, 120, 2);
    appendBig(b, firstTrack);
    b.resize(b.size() + bytes, 0x90);
    for (int t = 1; t < 32; t++)
        appendBig(b, 0);
    return b;
}

// A 16-bit run-length sprite of the given lines, each a list of counts
// (negative skips, or runs of that many pixels) ended by the end-of-line
// word 0xF81F.
Bytes rleSprite16(int w, const std::vector<std::vector<int>> &lines, int32_t size)
{
    Bytes b;
    appendBig(b, 16, 2);
    appendBig(b, static_cast<uint32_t>(w), 2);
    appendBig(b, static_cast<uint32_t>(lines.size()), 2);
    appendBig(b, static_cast<uint32_t>(size));
    auto le16 = [&](int v) {
        b.push_back(static_cast<unsigned char>(v & 0xff));
        b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
    };
    for (const auto &line : lines) {
        for (int c : line) {
            le16(c);
            for (int k = 0; k < c; k++)
                le16(0x1234);
        }
        le16(0xF81F);
    }
    return b;
}

Bytes nested(int32_t count, const std::vector<Bytes> &objects)
{
    Bytes b;
    appendBig(b, static_cast<uint32_t>(count));
    for (const Bytes &o : objects)
        b.insert(b.end(), o.begin(), o.end());
    return b;
}

// A font in the older fixed layout: a height, then 224 glyphs of that many
// rows of eight pixels, a byte a row.
Bytes fixedFont(int height)
{
    Bytes b;
    appendBig(b, static_cast<uint32_t>(height), 2);
    for (int g = 0; g < 224 * height; g++)
        b.push_back(static_cast<unsigned char>(g % 3 ? 0x3c : 0x81));
    return b;
}

// ... and in the older proportional one: a negative height, then 8-bit
// glyph bitmaps (width, height, pixels), as many as the object holds.
Bytes proportionalFont(int glyphs)
{
    Bytes b;
    appendBig(b, static_cast<uint32_t>(-1) & 0xffff, 2);
    for (int g = 0; g < glyphs; g++) {
        appendBig(b, 5, 2);
        appendBig(b, 9, 2);
        b.resize(b.size() + 45, static_cast<unsigned char>(g));
    }
    return b;
}

// A font in the range layout of one range, from first to last, its depth
// byte as given and glyphs of w x h pixels (a byte a pixel) to the end.
Bytes rangeFont(int depth, uint32_t first, uint32_t last, int glyphs = 0, int w = 2, int h = 2)
{
    Bytes font;
    appendBig(font, 0, 2);  // the range layout
    appendBig(font, 1, 2);  // one range
    font.push_back(static_cast<unsigned char>(depth));
    appendBig(font, first);
    appendBig(font, last);
    for (int g = 0; g < glyphs; g++) {
        appendBig(font, static_cast<uint32_t>(w), 2);
        appendBig(font, static_cast<uint32_t>(h), 2);
        font.resize(font.size() + static_cast<std::size_t>(w * h), 7);
    }
    return font;
}

// The game's datafile with its first font replaced.
Bytes withFirstFont(const Bytes &body)
{
    Bytes b = dataFile("qbdataf.dat");
    std::size_t at = fontAt(b, 0);
    std::size_t size = (std::size_t(b[at + 8]) << 24) | (std::size_t(b[at + 9]) << 16) |
                       (std::size_t(b[at + 10]) << 8) | b[at + 11];
    Bytes out(b.begin(), b.begin() + static_cast<long>(at));
    Bytes o = object("FONT", body);
    out.insert(out.end(), o.begin(), o.end());
    out.insert(out.end(), b.begin() + static_cast<long>(at + 12 + size), b.end());
    return out;
}

// The game's datafile with a property of the given name and a block of
// plain data after its fonts.
Bytes withPropertyAndData(uint32_t name)
{
    Bytes b = withObjects({object("DATA", Bytes(5, 1))});
    Bytes prop{'p', 'r', 'o', 'p'};
    appendBig(prop, name);
    appendBig(prop, 3);
    prop.insert(prop.end(), {'a', 'b', 'c'});
    b.insert(b.end() - 17, prop.begin(), prop.end());
    return b;
}

struct Extra {
    const char *what;
    Bytes file;
};

void PrintTo(const Extra &e, std::ostream *os) { *os << e.what; }

std::vector<Extra> acceptedFiles()
{
    Bytes dat = dataFile("qbdataf.dat");
    Bytes font(dat.begin() + static_cast<long>(fontAt(dat, 2) + 12), dat.end());  // the last object
    return {
        {"a sample and a bitmap", withObjects({object("SAMP", sample(8, 300, 300)), object("BMP ", bitmap(8, 20, 10, 200))})},
        {"a 16-bit stereo sample, a 32-bit bitmap with alpha, a MIDI tune",
         withObjects({object("SAMP", sample(-16, 50, 200)), object("BMP ", bitmap(-32, 4, 3, 48)),
                      object("MIDI", midi(10, 10))})},
        {"a property on a later object", withPropertyAndData(0x4e414d45u)},  // "NAME"
        {"a fourth font, a palette, plain data and a property",
         withObjects({object("FONT", font), object("PAL ", Bytes(768, 3)), object("DATA", Bytes(5, 1))})},
        {"run-length and compiled sprites",
         withObjects({object("RLE ", [] {
                          Bytes b = bitmap(8, 6, 2, 0);
                          appendBig(b, 4);
                          b.insert(b.end(), {3, 1, 2, 3});
                          return b;
                      }()),
                      object("RLE ", rleSprite16(6, {{2, -3, 1}, {6}}, 40)), object("CMP ", bitmap(16, 3, 3, 18)),
                      object("XCMP", bitmap(24, 2, 2, 12))})},
        {"a nested datafile", withObjects({object("FILE", nested(2, {object("SAMP", sample(8, 4, 4)),
                                                                      object("FILE", nested(0, {}))}))})},
        {"objects packed one by one", withObjects({packedObject("BMP ", bitmap(8, 20, 10, 200)),
                                                   packedObject("SAMP", sample(8, 30, 30))})},
        {"the first font in the older fixed layout", withFirstFont(fixedFont(9))},
        {"the first font in the older proportional layout", withFirstFont(proportionalFont(100))},
        {"a later font in the older proportional layout packed on its own, its stream ending in a literal",
         withObjects({packedObject("FONT", proportionalFont(100)), object("DATA", Bytes(40, 0xee))})},
        {"the same with all 224 glyphs, its stream ending in a copy",
         withObjects({packedEndingInCopy("FONT", proportionalFont(224)), object("DATA", Bytes(40, 0xee))})},
        {"a later font of one range and no glyphs, as the library's dat tool writes a picture added as a font",
         withObjects({object("FONT", rangeFont(192, 0x20, 0x1f))})},
        {"a bitmap packed on its own, its stream ending in a copy",
         withObjects({packedEndingInCopy("BMP ", bitmap(8, 20, 10, 200)), object("DATA", Bytes(40, 0xee))})},
    };
}

class LaterObjects : public ::testing::TestWithParam<Extra> {};

TEST_P(LaterObjects, AreLoadedWithTheFonts)
{
    qbtest::headless();
    const Bytes &b = GetParam().file;
    EXPECT_TRUE(addsUp(b));
    std::string path = qbtest::scratchDir("damaged") + "/more.dat";
    writeFile(path, b);
    DATAFILE *dat = qb::load_datafile(path.c_str());
    ASSERT_NE(dat, nullptr);
    for (int n = 0; n < 3; n++) {
        ASSERT_EQ(dat[n].type, DAT_FONT);
        EXPECT_GT(text_length(static_cast<FONT *>(dat[n].dat), "Quorbil"), 0);
    }
    unload_datafile(dat);
}

INSTANTIATE_TEST_SUITE_P(Accepted, LaterObjects, ::testing::ValuesIn(acceptedFiles()));

// Later objects that the library's own loaders would read past their data,
// allocate without bound for, or write past what they allocate.
std::vector<Extra> refusedFiles()
{
    Bytes deep = nested(0, {});
    for (int level = 0; level < 1001; level++)
        deep = nested(1, {object("FILE", deep)});
    return {
        {"a sample longer than its object", withObjects({object("SAMP", sample(16, 1000000, 100))})},
        {"a bitmap larger than its object", withObjects({object("BMP ", bitmap(8, 20, 10, 199))})},
        {"a 32-bit bitmap whose bytes the library cannot count", withObjects({object("BMP ", bitmap(32, 32768, 32768, 0))})},
        {"a bitmap of a depth the library has no bitmaps for", withObjects({object("BMP ", bitmap(4, 4, 4, 8))})},
        {"a MIDI track longer than its object", withObjects({object("MIDI", midi(1000, 10))})},
        {"a nested datafile of a negative number of objects", withObjects({object("FILE", nested(-1, {}))})},
        {"a nested datafile of more objects than it holds", withObjects({object("FILE", nested(2, {object("DATA", Bytes(3, 0))}))})},
        {"datafiles nested 1,001 deep", withObjects({object("FILE", deep)})},
        {"a run-length sprite with a negative size", withObjects({object("RLE ", [] {
                                                                   Bytes b = bitmap(8, 6, 2, 0);
                                                                   appendBig(b, static_cast<uint32_t>(-20));
                                                                   return b;
                                                               }())})},
        {"a 16-bit run-length sprite whose line runs past its width",
         withObjects({object("RLE ", rleSprite16(6, {{4, 3}, {6}}, 60))})},
        {"a 16-bit run-length sprite larger than its size", withObjects({object("RLE ", rleSprite16(6, {{6}, {6}}, 20))})},
        {"a 16-bit run-length sprite whose size is far more than its lines take",
         withObjects({object("RLE ", rleSprite16(6, {{6}, {6}}, 0x7ffffff0))})},
        {"a 16-bit run-length sprite cut short", withObjects({object("RLE ", [] {
                                                               Bytes b = rleSprite16(6, {{6}, {6}}, 40);
                                                               b.resize(b.size() - 2);
                                                               return b;
                                                           }())})},
        {"an object of the type that ends the library's table of loaders",
         withObjects({object("\xff\xff\xff\xff", Bytes(4, 0))})},
        {"the same inside a nested datafile",
         withObjects({object("FILE", nested(1, {object("\xff\xff\xff\xff", Bytes(4, 0))}))})},
        {"a property named by the mark that ends a list of properties", withPropertyAndData(0xffffffffu)},
        {"a later font in the older proportional layout packed on its own, its stream ending in a copy",
         withObjects({packedEndingInCopy("FONT", proportionalFont(100)), object("DATA", Bytes(40, 0xee))})},
        {"a later font of one range that ends two before it begins",
         withObjects({object("FONT", rangeFont(192, 0x20, 0x1e))})},
        {"a later font of one glyph in a depth the library has no bitmaps for",
         withObjects({object("FONT", rangeFont(192, 0x20, 0x20, 1))})},
        {"the first font of one range and no glyphs, which the game would draw",
         withFirstFont(rangeFont(192, 0x20, 0x1f))},
        {"a packed object cut short", [] {
             Bytes b = withObjects({packedObject("SAMP", sample(8, 300, 300))});
             b.resize(b.size() - 10);
             return b;
         }()},
        {"a later font in the range layout with a glyph past its object", [] {
             Bytes font;
             appendBig(font, 0, 2);  // the range layout
             appendBig(font, 1, 2);  // one range
             font.push_back(8);
             appendBig(font, 65);
             appendBig(font, 65);
             appendBig(font, 10, 2);
             appendBig(font, 10, 2);
             font.resize(font.size() + 99);
             return withObjects({object("FONT", font)});
         }()},
    };
}

class DamagedLaterObject : public ::testing::TestWithParam<Extra> {};

TEST_P(DamagedLaterObject, IsRefusedBeforeTheLibraryReadsIt)
{
    qbtest::headless();
    EXPECT_FALSE(addsUp(GetParam().file));
    std::string path = qbtest::scratchDir("damaged") + "/later.dat";
    writeFile(path, GetParam().file);
    EXPECT_EQ(qb::load_datafile(path.c_str()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Refused, DamagedLaterObject, ::testing::ValuesIn(refusedFiles()));

// --- the pictures ---------------------------------------------------------

const char *const pictureFiles[] = {"qbackd.bmp", "qback.bmp", "qpause.bmp",
                                    "qname.bmp",  "qsoft.bmp", "qplay.bmp"};

TEST(CutPicture, EveryPictureIsWholeAndRefusedWhenCutAnywhere)
{
    qbtest::headless();
    std::string path = qbtest::scratchDir("damaged") + "/cut.bmp";
    for (const char *name : pictureFiles) {
        Bytes b = dataFile(name);
        ASSERT_GT(b.size(), 1078u) << name;
        EXPECT_TRUE(qb::bmpComplete(b.data(), b.size())) << name;
        for (std::size_t cut : {std::size_t(10), std::size_t(54), std::size_t(60),
                                std::size_t(1077), std::size_t(1078), b.size() / 2, b.size() - 1}) {
            Bytes part(b.begin(), b.begin() + static_cast<long>(cut));
            EXPECT_FALSE(qb::bmpComplete(part.data(), part.size())) << name << " cut to " << cut;
            writeFile(path, part);
            EXPECT_EQ(qb::load_bitmap(path.c_str(), nullptr), nullptr) << name << " cut to " << cut;
        }
        writeFile(path, b);
        BITMAP *bmp = qb::load_bitmap(path.c_str(), nullptr);
        ASSERT_NE(bmp, nullptr) << name;
        destroy_bitmap(bmp);
    }
}

// Other layouts the library reads, each exactly whole and then one byte
// short: the rows are held to their padded length.
Bytes bmp(int headerSize, int bitCount, int width, int height, uint32_t compression,
          int paletteBytes)
{
    int stride = (width * bitCount + 31) / 32 * 4;
    int pixels = compression == 3 ? width * std::abs(height) * (bitCount / 8)
                                  : stride * std::abs(height);
    int extra = compression == 3 ? 12 : paletteBytes;
    uint32_t off = 14 + headerSize + static_cast<uint32_t>(paletteBytes);
    Bytes b(static_cast<std::size_t>(14 + headerSize + extra + pixels), 0);
    auto le = [&](std::size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; k++)
            b[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    le(0, 19778, 2);
    le(10, off, 4);
    le(14, static_cast<uint32_t>(headerSize), 4);
    if (headerSize == 40) {
        le(18, static_cast<uint32_t>(width), 4);
        le(22, static_cast<uint32_t>(height), 4);
        le(26, 1, 2);
        le(28, static_cast<uint32_t>(bitCount), 2);
        le(30, compression, 4);
        if (compression == 3) {
            le(54, 0xF800, 4);
            le(58, 0x07E0, 4);
            le(62, 0x001F, 4);
        }
    } else {
        le(18, static_cast<uint32_t>(width), 2);
        le(20, static_cast<uint32_t>(height), 2);
        le(22, 1, 2);
        le(24, static_cast<uint32_t>(bitCount), 2);
    }
    return b;
}

TEST(CutPicture, OtherLayoutsAreHeldToTheirRows)
{
    qbtest::headless();
    struct Case {
        const char *what;
        Bytes file;
    } cases[] = {
        {"1-bit, 33 wide", bmp(40, 1, 33, 5, 0, 8)},
        {"4-bit, 9 wide", bmp(40, 4, 9, 3, 0, 64)},
        {"8-bit, 5 wide", bmp(40, 8, 5, 4, 0, 1024)},
        {"24-bit, 3 wide", bmp(40, 24, 3, 3, 0, 0)},
        {"16-bit bit fields", bmp(40, 16, 7, 2, 3, 0)},
        {"OS/2 header, 8-bit", bmp(12, 8, 6, 2, 0, 768)},
    };
    std::string path = qbtest::scratchDir("damaged") + "/layout.bmp";
    for (const Case &c : cases) {
        EXPECT_TRUE(qb::bmpComplete(c.file.data(), c.file.size())) << c.what;
        writeFile(path, c.file);
        BITMAP *whole = qb::load_bitmap(path.c_str(), nullptr);
        EXPECT_NE(whole, nullptr) << c.what;
        if (whole)
            destroy_bitmap(whole);
        EXPECT_FALSE(qb::bmpComplete(c.file.data(), c.file.size() - 1)) << c.what;
    }
}

// --- run-length pictures and negative sizes -------------------------------

uint32_t le32(const Bytes &b, std::size_t at)
{
    return b[at] | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

void putLe32(Bytes &b, std::size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

// One of the game's 8-bit pictures packed as RLE8: each row, bottom row
// first, as runs of one colour and the end-of-row escape (0, 0); the
// end-of-picture escape (0, 1) last.
Bytes rle8(const Bytes &plain)
{
    uint32_t off = le32(plain, 10), w = le32(plain, 18), h = le32(plain, 22);
    uint32_t stride = (w + 3) / 4 * 4;
    Bytes out(plain.begin(), plain.begin() + off);
    putLe32(out, 30, 1);
    for (uint32_t y = 0; y < h; y++) {
        const unsigned char *row = &plain[off + y * stride];
        for (uint32_t x = 0; x < w;) {
            uint32_t n = 1;
            while (x + n < w && n < 255 && row[x + n] == row[x])
                n++;
            out.insert(out.end(), {static_cast<unsigned char>(n), row[x]});
            x += n;
        }
        out.insert(out.end(), {0, 0});
    }
    out.insert(out.end(), {0, 1});
    putLe32(out, 34, static_cast<uint32_t>(out.size() - off));
    putLe32(out, 2, static_cast<uint32_t>(out.size()));
    return out;
}

// The bytes put before a picture's packed rows, or written into its header.
Bytes before(Bytes b, const Bytes &codes)
{
    b.insert(b.begin() + le32(b, 10), codes.begin(), codes.end());
    return b;
}

// The escape for a stretch of n literal pixels, and the pixels.
Bytes literal(int n, unsigned char colour)
{
    Bytes b = {0, static_cast<unsigned char>(n)};
    b.insert(b.end(), static_cast<std::size_t>(n + (n & 1)), colour);
    return b;
}

Bytes withSize(Bytes b, std::size_t at, int32_t v)
{
    putLe32(b, at, static_cast<uint32_t>(v));
    return b;
}

// The damaged pictures that the library cannot read safely: packed rows
// whose runs run past the row (the bottom row, which the library writes
// first, is the last in its memory), a displacement up past the top, a
// packed picture cut short (the library reads on as if every byte were 255),
// and negative widths and heights.
struct Picture {
    std::string name;
    std::string file;
    Bytes bytes;
};

// A small RLE8 (four: RLE4) picture of width x 2 pixels, its packed rows
// the codes given.
Bytes packedPicture(int width, const Bytes &codes, bool four = false)
{
    int bits = four ? 4 : 8, palette = four ? 64 : 1024;
    Bytes b = bmp(40, bits, width, 2, four ? 2 : 1, palette);
    b.resize(static_cast<std::size_t>(14 + 40 + palette));
    b.insert(b.end(), codes.begin(), codes.end());
    return b;
}

std::vector<Picture> damagedPictures()
{
    Bytes backd = dataFile("qbackd.bmp"), pause = dataFile("qpause.bmp"), play = dataFile("qplay.bmp");
    Bytes packed = rle8(pause);
    int32_t h = static_cast<int32_t>(le32(play, 22)), w = static_cast<int32_t>(le32(play, 18));
    // 40000 x 50000 pixels claimed, and the picture's end at once.
    Bytes vast = withSize(withSize(packedPicture(6, {0, 1, 0, 0}), 18, 40000), 22, 50000);
    return {
        {"packed_forty_thousand_by_fifty_thousand", "qpause.bmp", vast},
        {"packed_runs_past_the_row", "qpause.bmp", before(packed, {255, 7, 255, 7})},
        {"packed_literal_past_the_row", "qbackd.bmp",
         before(rle8(backd), literal(200, 9))},
        {"packed_displacement_past_the_top", "qpause.bmp",
         before(packed, {0, 2, 0, 255, 0, 2, 0, 255, 3, 7})},
        {"packed_cut_short", "qpause.bmp", Bytes(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2))},
        {"negative_width", "qplay.bmp", withSize(play, 18, -w)},
        {"negative_height_one", "qplay.bmp", withSize(play, 22, -1)},
        {"negative_height_whole", "qplay.bmp", withSize(play, 22, -h)},
    };
}

TEST(DamagedPicture, IsRefusedBeforeTheLibraryReadsIt)
{
    qbtest::headless();
    std::string path = qbtest::scratchDir("damaged") + "/picture.bmp";
    // Also sizes the library cannot count: a packed picture whose bytes do
    // not fit its int, and one of no width whose row pointers alone would
    // take gigabytes.
    std::vector<Picture> all = damagedPictures();
    Bytes packed = rle8(dataFile("qpause.bmp"));
    all.push_back({"packed_too_big_to_count", "", withSize(withSize(packed, 18, 0x7fffffff), 22, 0x7fffffff)});
    all.push_back({"no_width_endless_rows", "", withSize(withSize(dataFile("qpause.bmp"), 18, 0), 22, 671088758)});
    for (const Picture &p : all) {
        EXPECT_FALSE(qb::bmpComplete(p.bytes.data(), p.bytes.size())) << p.name;
        writeFile(path, p.bytes);
        EXPECT_EQ(qb::load_bitmap(path.c_str(), nullptr), nullptr) << p.name;
    }
}

// Runs, literal stretches and displacements that end exactly at the end of
// their row, and the same one pixel further, in the bottom row (the first
// the library writes, the last of its memory) and the top one.
TEST(PackedPicture, ARowIsFilledToItsEndAndNotOnePixelPast)
{
    qbtest::headless();
    const Bytes top = {6, 4, 0, 0, 0, 1};
    auto bottom = [&](Bytes row) {
        row.insert(row.end(), {0, 0});
        row.insert(row.end(), top.begin(), top.end());
        return row;
    };
    struct Case {
        const char *what;
        Bytes file;
        bool inside;
    } cases[] = {
        {"a run to the end", packedPicture(6, bottom({6, 3})), true},
        {"a run one past", packedPicture(6, bottom({7, 3})), false},
        {"a second run one past", packedPicture(6, bottom({4, 3, 3, 5})), false},
        {"a run one past in the top row", packedPicture(6, {6, 3, 0, 0, 7, 4, 0, 1}), false},
        {"a literal stretch to the end", packedPicture(6, bottom({0, 6, 1, 2, 3, 4, 5, 6})), true},
        {"a literal stretch one past", packedPicture(6, bottom({0, 7, 1, 2, 3, 4, 5, 6, 7, 0})), false},
        {"a displacement one past, then a run", packedPicture(6, bottom({0, 2, 7, 0, 1, 3})), false},
        {"RLE4, a run to the end", packedPicture(6, bottom({6, 0x12}), true), true},
        {"RLE4, a run one past", packedPicture(6, bottom({7, 0x12}), true), false},
        {"RLE4, a literal stretch one past", packedPicture(6, bottom({0, 7, 0x12, 0x34, 0x56, 0x70}), true),
         false},
    };
    std::string path = qbtest::scratchDir("damaged") + "/edge.bmp";
    for (const Case &c : cases) {
        EXPECT_EQ(qb::bmpComplete(c.file.data(), c.file.size()), c.inside) << c.what;
        writeFile(path, c.file);
        BITMAP *ours = qb::load_bitmap(path.c_str(), nullptr);
        EXPECT_EQ(ours != nullptr, c.inside) << c.what;
        if (ours)
            destroy_bitmap(ours);
    }
}

// The pictures' pixels may take 64 MB and not a byte more: the check alone,
// so that the library is never asked for that much.
TEST(DamagedPicture, ThePixelsMayTakeSixtyFourMegabytes)
{
    Bytes end = packedPicture(6, {0, 1});
    for (auto [w, h, whole] : {std::tuple{8192, 8192, true}, {8192, 8193, false}, {40000, 50000, false}}) {
        Bytes b = withSize(withSize(end, 18, w), 22, h);
        EXPECT_EQ(qb::bmpComplete(b.data(), b.size()), whole) << w << " x " << h;
    }
}

bool samePixels(BITMAP *a, BITMAP *b)
{
    if (a->w != b->w || a->h != b->h)
        return false;
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            if (getpixel(a, x, y) != getpixel(b, x, y))
                return false;
    return true;
}

// Packed pictures the library reads safely load as they did: every escape,
// literal stretches of odd and even length, RLE4, a displacement to the
// very end of a row, and rows that end the picture without its escape.
TEST(PackedPicture, ThatStaysInsideLoadsAsTheLibraryReadsIt)
{
    qbtest::headless();
    Bytes pause = dataFile("qpause.bmp");
    Bytes packed = rle8(pause);
    Bytes four = bmp(40, 4, 6, 3, 2, 64);
    four.resize(14 + 40 + 64);
    // Bottom row: a run of three, literal 1 2 3 (one word); then a row that
    // only ends; then a displacement to the end of the top row.
    four.insert(four.end(), {3, 0x5a, 0, 3, 0x12, 0x30, 0, 0, 0, 0, 0, 2, 6, 0, 0, 1});
    Bytes noEnd(packed.begin(), packed.end() - 2);
    struct Case {
        const char *what;
        Bytes file;
    } cases[] = {
        {"the game's pause strip, packed", packed},
        {"literal stretches", before(packed, {0, 2, 0, 1, 0, 3, 1, 2, 3, 0, 0, 4, 9, 8, 7, 6, 0, 0})},
        {"a displacement within the picture", before(packed, {0, 2, 200, 1, 200, 5, 0, 0})},
        {"RLE4", four},
        {"no end-of-picture escape", noEnd},
    };
    std::string path = qbtest::scratchDir("damaged") + "/packed.bmp";
    for (const Case &c : cases) {
        EXPECT_TRUE(qb::bmpComplete(c.file.data(), c.file.size())) << c.what;
        writeFile(path, c.file);
        BITMAP *ours = qb::load_bitmap(path.c_str(), nullptr);
        BITMAP *theirs = ::load_bitmap(path.c_str(), nullptr);
        ASSERT_NE(ours, nullptr) << c.what;
        ASSERT_NE(theirs, nullptr) << c.what;
        EXPECT_TRUE(samePixels(ours, theirs)) << c.what;
        destroy_bitmap(ours);
        destroy_bitmap(theirs);
    }
    BITMAP *plain = load_bmp((qbtest::dataDir() + "/qpause.bmp").c_str(), nullptr);
    writeFile(path, packed);
    BITMAP *ours = qb::load_bitmap(path.c_str(), nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(ours, nullptr);
    EXPECT_TRUE(samePixels(plain, ours)) << "packing changed the picture";
    destroy_bitmap(plain);
    destroy_bitmap(ours);
}

// --- the real program -----------------------------------------------------

struct Start {
    std::string name;
    std::string file;
    Bytes bytes;
    std::string message;
};

void PrintTo(const Start &s, std::ostream *os) { *os << s.name; }

std::vector<Start> starts()
{
    std::vector<Start> all;
    Bytes dat = dataFile("qbdataf.dat");
    const std::string datMessage = "Error loading qbdataf.dat!\n\n";
    std::vector<std::size_t> cuts = {8, 60, fontAt(dat, 0) + 100, fontAt(dat, 1) + 12,
                                     (fontAt(dat, 2) + dat.size()) / 2, dat.size() - 1};
    for (std::size_t cut : cuts)
        all.push_back({"datafile_cut_to_" + std::to_string(cut), "qbdataf.dat",
                       Bytes(dat.begin(), dat.begin() + static_cast<long>(cut)), datMessage});
    for (int d : {10, 13}) {
        Bytes b = dat;
        damages[d].apply(b);
        all.push_back({"datafile_damaged_" + std::to_string(d), "qbdataf.dat", b, datMessage});
    }
    for (const char *name : pictureFiles) {
        Bytes b = dataFile(name);
        std::string stem = std::string(name).substr(0, std::strlen(name) - 4);
        std::string message = std::string("Error reading ") + name + " file.";
        all.push_back({stem + "_header_only", name, Bytes(b.begin(), b.begin() + 60), message});
        all.push_back({stem + "_half", name, Bytes(b.begin(), b.begin() + static_cast<long>(b.size() / 2)),
                       message});
    }
    for (const Picture &p : damagedPictures())
        all.push_back({p.name, p.file, p.bytes, "Error reading " + p.file + " file."});
    return all;
}

class DamagedStart : public ::testing::TestWithParam<Start> {};

TEST_P(DamagedStart, NamesTheFileAndEndsWithStatusOne)
{
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string dir = qbtest::gameDirWithout();
    writeFile(dir + "/" + GetParam().file, GetParam().bytes);
    qbtest::Game game(dir, x.display());
    qbtest::Exit e = game.wait(20000);
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.output, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStart, ::testing::ValuesIn(starts()),
                         [](const ::testing::TestParamInfo<Start> &info) { return info.param.name; });

// A datafile with a sample and a bitmap after its fonts starts the game.
TEST(MoreThanFonts, TheGameStartsAndShowsItsTitle)
{
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string dir = qbtest::gameDirWithout();
    writeFile(dir + "/qbdataf.dat", acceptedFiles()[0].file);
    qbtest::Game game(dir, x.display());
    ASSERT_TRUE(qbtest::waitForScreen(game, qbtest::showsTitle, 10000));
    EXPECT_TRUE(game.running());
}

}  // namespace
