// The game's run-time data files (data/) held to what the game expects of
// them: picture sizes and depth, one shared palette with the bevel ramps and
// readable text colours, three fonts in the datafile, the thirteen samples
// and the sections of the help file.  Allegro itself loads every file, the
// same way the game does, headless (no display, no timer).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "headless.h"
#include "pictures.h"
#include "scratch.h"

namespace {

std::string dataPath(const std::string &name) { return qbtest::dataDir() + "/" + name; }

struct BitmapDeleter {
    void operator()(BITMAP *b) const { destroy_bitmap(b); }
};
using Bitmap = std::unique_ptr<BITMAP, BitmapDeleter>;

struct PictureSize {
    const char *file;
    int w, h;
};
const PictureSize pictures[] = {{"qbackd.bmp", 160, 120}, {"qback.bmp", 160, 120},
                                {"qpause.bmp", 400, 40},  {"qname.bmp", 468, 263},
                                {"qsoft.bmp", 439, 85},   {"qplay.bmp", 414, 414}};

using qbtest::loadPicture;

// WCAG relative luminance of a palette entry, as the display shows it (6 bits per component)
double luminance(const RGB &c)
{
    auto lin = [](int v6) {
        double v = std::round(v6 * 255.0 / 63.0) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(const RGB &a, const RGB &b)
{
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class PaletteTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadPicture("qplay.bmp", pal))
            << "qplay.bmp, whose palette is the one in force, does not load";
    }
    PALETTE pal;
};

// ------------------------------------------------------------------ pictures
TEST(Pictures, LoadAsEightBitPicturesOfTheirDrawnSize)
{
    for (const PictureSize &p : pictures) {
        qbtest::Picture b = loadPicture(p.file);
        ASSERT_TRUE(b) << p.file;
        EXPECT_EQ(b.depth, 8) << p.file;
        EXPECT_EQ(b.w, p.w) << p.file;
        EXPECT_EQ(b.h, p.h) << p.file;
    }
}

TEST(Pictures, AllCarryThePaletteOfQplay)
{
    PALETTE ref;
    ASSERT_TRUE(loadPicture("qplay.bmp", ref));
    for (const PictureSize &p : pictures) {
        PALETTE pal;
        ASSERT_TRUE(loadPicture(p.file, pal)) << p.file;
        for (int i = 0; i < 256; i++) {
            EXPECT_TRUE(pal[i].r == ref[i].r && pal[i].g == ref[i].g && pal[i].b == ref[i].b)
                << p.file << " palette entry " << i << " differs from qplay.bmp's";
        }
    }
}

// The frame clean-up of the light background blackens every 215 pixel next to
// black, so the light tile must not use 215 at all.
TEST(Pictures, LightTileAvoidsTheHighlightIndex)
{
    qbtest::Picture b = loadPicture("qback.bmp");
    ASSERT_TRUE(b);
    int count = 0;
    for (int index : b.index)
        count += index == 215;
    EXPECT_EQ(count, 0);
}

// ------------------------------------------------------------------ palette
TEST_F(PaletteTest, EveryBevelledFaceHasALighterAndADarkerShade)
{
    for (int f : {83, 198, 96, 23, 190, 167, 189, 203}) {
        double face = luminance(pal[f]);
        EXPECT_GE((luminance(pal[f + 6]) + 0.05) / (face + 0.05), 1.2)
            << "face " << f << ": f+6 not lighter";
        EXPECT_GE((face + 0.05) / (luminance(pal[f - 6]) + 0.05), 1.2)
            << "face " << f << ": f-6 not darker";
    }
}

TEST_F(PaletteTest, BlackIsBlackAndTheHighlightIsBright)
{
    EXPECT_EQ(pal[0].r + pal[0].g + pal[0].b, 0);
    EXPECT_GT(luminance(pal[215]), 0.8);
}

TEST_F(PaletteTest, SquaresAndTheHoleStandOutFromTheEmptyCell)
{
    for (int i : {83, 198, 96, 23, 190, 167, 108})
        EXPECT_GE(contrast(pal[i], pal[72]), 3.0) << "index " << i;
}

TEST_F(PaletteTest, SquareColoursDifferFromEachOther)
{
    const int squares[] = {83, 198, 96, 23, 190, 167};
    for (int a = 0; a < 6; a++)
        for (int b = a + 1; b < 6; b++) {
            const RGB &p = pal[squares[a]], &q = pal[squares[b]];
            int d = std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            EXPECT_GE(d, 20) << squares[a] << " vs " << squares[b];
        }
}

struct TextPair {
    int fg, bg;
    double least;
    const char *where;
};
// text colours on the flat colours they are drawn on (3.0 for the large fonts 0 and 1,
// 4.5 for the small font 2)
const TextPair textPairs[] = {
    {215, 72, 4.5, "square count"},  {35, 72, 4.5, "BONUS label"},
    {0, 198, 3.0, "raised label"},   {215, 198, 3.0, "pressed label"},
    {0, 23, 3.0, "raised label"},    {215, 23, 3.0, "pressed label"},
    {0, 190, 3.0, "raised label"},   {215, 190, 3.0, "pressed label"},
    {0, 203, 3.0, "raised label"},   {215, 203, 3.0, "pressed label"},
    {0, 83, 3.0, "raised label"},    {215, 83, 3.0, "pressed label"},
    {0, 96, 3.0, "raised label"},    {215, 96, 3.0, "pressed label"},
    {35, 189, 3.0, "round message"}, {210, 189, 3.0, "round message"},
    {30, 189, 3.0, "round message"}, {215, 189, 3.0, "round message"},
    {0, 189, 3.0, "round message"},  {215, 255, 3.0, "typed name"},
    {35, 83, 3.0, "name prompt"},    {35, 198, 3.0, "name prompt"},
    {35, 96, 3.0, "name prompt"},    {35, 23, 3.0, "name prompt"},
};

TEST_F(PaletteTest, TextIsReadableOnWhatItIsDrawnOn)
{
    for (const TextPair &t : textPairs)
        EXPECT_GE(contrast(pal[t.fg], pal[t.bg]), t.least)
            << t.fg << " on " << t.bg << " (" << t.where << ")";
}

// Text on the tiled backgrounds: against the tile's mean colour in linear light.
TEST_F(PaletteTest, TextIsReadableOnTheBackgrounds)
{
    struct Case {
        const char *tile;
        std::vector<int> fgs;
        double least;
    } cases[] = {
        {"qback.bmp", {5, 0}, 3.0},
        {"qbackd.bmp", {215, 213, 173, 179, 208, 35, 83, 198, 96, 23}, 4.5},
        {"qbackd.bmp", {203, 65, 168, 59}, 3.0},
    };
    for (const Case &c : cases) {
        qbtest::Picture b = loadPicture(c.tile);
        ASSERT_TRUE(b);
        double sum = 0;
        for (int index : b.index)
            sum += luminance(pal[index]);
        double mean = sum / (b.w * b.h);
        for (int fg : c.fgs) {
            double l = luminance(pal[fg]);
            EXPECT_GE((std::max(l, mean) + 0.05) / (std::min(l, mean) + 0.05), c.least)
                << fg << " on " << c.tile;
        }
    }
}

// ------------------------------------------------------------------ fonts
class FontTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        qbtest::headless();
        data = load_datafile(dataPath("qbdataf.dat").c_str());
    }
    static void TearDownTestSuite()
    {
        if (data)
            unload_datafile(data);
        data = nullptr;
    }
    void SetUp() override { ASSERT_NE(data, nullptr) << "load_datafile(qbdataf.dat) failed"; }
    static FONT *font(int i) { return static_cast<FONT *>(data[i].dat); }
    static int ink(FONT *f, const std::string &s)
    {
        Bitmap b(create_bitmap(std::max(8, text_length(f, s.c_str()) + 8), text_height(f) + 8));
        clear_to_color(b.get(), 0);
        textout_ex(b.get(), f, s.c_str(), 4, 4, 15, -1);
        int n = 0;
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++)
                n += getpixel(b.get(), x, y) != 0;
        return n;
    }
    static bool covers(FONT *f, int c)
    {
        for (int r = 0; r < get_font_ranges(f); r++)
            if (get_font_range_begin(f, r) <= c && c <= get_font_range_end(f, r))
                return true;
        return false;
    }
    static DATAFILE *data;
};
DATAFILE *FontTest::data = nullptr;

TEST_F(FontTest, FirstThreeObjectsAreFonts)
{
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(data[i].type, DAT_END) << "object " << i << " missing";
        EXPECT_EQ(data[i].type, DAT_FONT) << "object " << i;
    }
}

TEST_F(FontTest, HeightsSuitTheirUses)
{
    ASSERT_EQ(data[1].type, DAT_FONT);
    // font 1: button labels sit at the button's centre - 14, help rows are 21 apart
    EXPECT_GE(text_height(font(1)), 24);
    EXPECT_LE(text_height(font(1)), 30);
    // font 0 is larger, but the typed name must fit its 40-pixel field
    EXPECT_GT(text_height(font(0)), text_height(font(1)));
    EXPECT_LE(text_height(font(0)), 40);
    // font 2: score panel captions 20 pixels above their values
    EXPECT_GE(text_height(font(2)), 10);
    EXPECT_LE(text_height(font(2)), 16);
}

TEST_F(FontTest, EveryPrintableCharacterHasAGlyphWithInk)
{
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(data[i].type, DAT_FONT);
        for (int c = 32; c < 127; c++) {
            EXPECT_TRUE(covers(font(i), c)) << "font " << i << " lacks character " << c;
            if (c != ' ') {
                EXPECT_GT(ink(font(i), std::string(1, char(c))), 0)
                    << "font " << i << " char " << c;
            }
        }
    }
}

// The help viewer draws each row with its line end; a font without these
// glyphs would draw '^' at the end of every line.
TEST_F(FontTest, LineEndsDrawNothing)
{
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(data[i].type, DAT_FONT);
        for (int c : {10, 13}) {
            EXPECT_TRUE(covers(font(i), c)) << "font " << i << " lacks character " << c;
            EXPECT_EQ(ink(font(i), std::string(1, char(c))), 0)
                << "font " << i << " draws ink for " << c;
        }
    }
}

struct Fit {
    int font;
    const char *text;
    int room;
};
// labels and lines in the boxes they are centred in (a button's label has its
// width less 7: outline, bevel and the 2-pixel shift of a pressed label)
const Fit kFits[] = {
    {1, "Sound Off", 120 - 7},
    {1, "Strategy", 120 - 7},
    {1, "Controls", 120 - 7},
    {1, "Singles", 120 - 7},
    {1, "General", 110 - 7},
    {1, "Players", 110 - 7},
    {1, "Multi.", 110 - 7},
    {1, "Scores", 110 - 7},
    {1, "PLAY", 100 - 7},
    {1, "HELP", 100 - 7},
    {1, "OK", 50 - 7},
    {1, "4", 50 - 7},
    {1, "Level 99           Round 4", 265},
    {1, "of 99 squares per group.", 265},
    {1, "This round has 6 colors.", 265},
    {1, "by clicking on the appropriate box.", 400},
    {1, "Joystick Active", 200},
    {0, "Most Points For Multiple Group", 640},
    {0, "Please click on", 400},
    {0, "TRY AGAIN !", 305},
    {2, "High Single", 145},
    {2, "31 -  12 - 2099", 180},
};

TEST_F(FontTest, TextsFitTheirBoxes)
{
    for (const Fit &f : kFits) {
        ASSERT_EQ(data[f.font].type, DAT_FONT);
        EXPECT_LE(text_length(font(f.font), f.text), f.room)
            << "\"" << f.text << "\" in font " << f.font;
    }
}

// The name field is 200 pixels wide in font 0 and should take a name of about
// ten to fifteen characters.
TEST_F(FontTest, NameFieldHoldsTenToFifteenLetters)
{
    ASSERT_EQ(data[0].type, DAT_FONT);
    double per = text_length(font(0), "abcdefghijklmnopqrstuvwxyz") / 26.0;
    EXPECT_GE(200 / per, 10.0);
    EXPECT_LE(200 / per, 15.0);
}

// ------------------------------------------------------------------ samples
struct SampleDeleter {
    void operator()(SAMPLE *s) const { destroy_sample(s); }
};
using Sample = std::unique_ptr<SAMPLE, SampleDeleter>;

const char *const samples[] = {"qbclear1.wav", "qbclear2.wav", "qbclear3.wav", "qbclear4.wav",
                               "qbclear5.wav", "qbpause.wav",  "qbstart.wav",  "qbgong.wav",
                               "qblevel.wav",  "qbspin.wav",   "qbhigh.wav",   "qbclick.wav",
                               "qbdrop.wav"};

Sample loadSample(const std::string &name)
{
    qbtest::headless();
    return Sample(load_sample(dataPath(name).c_str()));
}

// sample values as signed fractions of full scale (Allegro keeps them unsigned)
std::vector<double> values(const SAMPLE *s)
{
    std::vector<double> v(s->len);
    for (unsigned long i = 0; i < s->len; i++)
        v[i] = s->bits == 8 ? (static_cast<const unsigned char *>(s->data)[i] - 128) / 128.0
                            : (static_cast<const unsigned short *>(s->data)[i] - 32768) / 32768.0;
    return v;
}

TEST(Samples, LoadAsShortCleanMonoSounds)
{
    for (const char *name : samples) {
        Sample s = loadSample(name);
        ASSERT_TRUE(s) << name;
        EXPECT_TRUE(s->bits == 8 || s->bits == 16) << name;
        EXPECT_FALSE(s->stereo) << name;
        EXPECT_GT(s->freq, 0) << name;
        ASSERT_GT(s->len, 0u) << name;
        double seconds = double(s->len) / s->freq;
        if (std::string(name) == "qbstart.wav")
            EXPECT_GE(seconds, 4.0) << "the title music loop";
        else
            EXPECT_LE(seconds, 3.0) << name;
        double peak = 0, sum = 0;
        for (double v : values(s.get())) {
            peak = std::max(peak, std::fabs(v));
            sum += v;
        }
        EXPECT_LT(peak, 0.95) << name << " is at or near full scale (clipped)";
        EXPECT_GT(peak, 0.25) << name << " is nearly silent";
        EXPECT_LT(std::fabs(sum / s->len), 0.01) << name << " carries a DC offset";
    }
}

// qbstart plays looped: its last sample runs into its first.
TEST(Samples, TitleMusicLoopsWithoutAClick)
{
    Sample s = loadSample("qbstart.wav");
    ASSERT_TRUE(s);
    std::vector<double> v = values(s.get());
    double rms = 0;
    for (double x : v)
        rms += x * x;
    rms = std::sqrt(rms / v.size());
    EXPECT_LE(std::fabs(v.back() - v.front()), 0.5 * rms);
}

// The clear sounds of a chain rise: each is pitched above the one before
// (measured by the rate of zero crossings).
TEST(Samples, ClearSoundsRise)
{
    double last = 0;
    for (int k = 1; k <= 5; k++) {
        Sample s = loadSample("qbclear" + std::to_string(k) + ".wav");
        ASSERT_TRUE(s) << k;
        std::vector<double> v = values(s.get());
        int crossings = 0;
        for (size_t i = 1; i < v.size(); i++)
            crossings += (v[i - 1] < 0) != (v[i] < 0);
        double rate = crossings * double(s->freq) / v.size();
        EXPECT_GT(rate, last * 1.05) << "qbclear" << k << " is not above qbclear" << k - 1;
        last = rate;
    }
}

// ------------------------------------------------------------------ help file
std::vector<std::vector<std::string>> helpSections(std::string *raw)
{
    std::ifstream in(dataPath("quohelp.txt"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    *raw = ss.str();
    std::vector<std::vector<std::string>> sections(1);
    std::istringstream lines(*raw);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '*')
            sections.emplace_back();
        else
            sections.back().push_back(line);
    }
    return sections;
}

TEST(HelpFile, HasTheInformationPageAndTenTopics)
{
    std::string raw;
    auto sections = helpSections(&raw);
    ASSERT_FALSE(raw.empty()) << "quohelp.txt missing or empty";
    ASSERT_GE(sections.size(), 13u) << "sections 2 to 12 need 12 separators";
    for (int s = 2; s <= 12; s++) {
        const auto &lines = sections[s];
        EXPECT_FALSE(lines.empty()) << "section " << s << " is empty";
        EXPECT_LE(lines.size(), 16u) << "section " << s;
        for (const std::string &l : lines)
            EXPECT_LE(l.size(), 58u) << "section " << s << ": " << l;
        // the colour table has 9 entries; a section from 9 on must step the colour
        // index (first character not above 'Z') before its first line is drawn
        if (!lines.empty() && s >= 9) {
            EXPECT_LE(static_cast<signed char>(lines[0].c_str()[0]), 'Z') << s;
        }
    }
}

TEST(HelpFile, IsPlainAsciiWithLineFeeds)
{
    std::string raw;
    helpSections(&raw);
    ASSERT_FALSE(raw.empty());
    for (char c : raw)
        EXPECT_TRUE((c >= 32 && c < 127) || c == '\n')
            << "byte " << int(static_cast<unsigned char>(c));
}

TEST_F(FontTest, HelpLinesFitTheScreen)
{
    std::string raw;
    auto sections = helpSections(&raw);
    ASSERT_GE(sections.size(), 13u);
    for (int s = 2; s <= 12; s++)
        for (const std::string &l : sections[s])
            EXPECT_LE(text_length(font(1), l.c_str()), 640) << l;
}

// ------------------------------------------------------------------ regeneration
// The committed files are the output of tools/make_assets.py.  Skipped where the
// generator's own needs (python3, cc, FreeType's development files) are missing.
TEST(Regeneration, ToolsReproduceTheCommittedFiles)
{
    if (std::system("python3 --version >/dev/null 2>&1 && cc --version >/dev/null 2>&1 && "
                    "pkg-config --exists freetype2") != 0)
        GTEST_SKIP() << "python3, cc or the FreeType development files are not installed";
    std::string dir = qbtest::scratchDir("assets");
    std::string cmd = std::string("python3 '") + QB_SOURCE_DIR + "/tools/make_assets.py' " + dir;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> files = {"qbdataf.dat", "quohelp.txt", "fonts-LICENSE"};
    for (const PictureSize &p : pictures)
        files.push_back(p.file);
    for (const char *s : samples)
        files.push_back(s);
    for (const std::string &f : files) {
        std::ifstream a(dataPath(f), std::ios::binary), b(dir + "/" + f, std::ios::binary);
        std::stringstream sa, sb;
        sa << a.rdbuf();
        sb << b.rdbuf();
        EXPECT_FALSE(sa.str().empty()) << f;
        EXPECT_TRUE(sa.str() == sb.str()) << f << " differs from what the tools make";
    }
}

}  // namespace
