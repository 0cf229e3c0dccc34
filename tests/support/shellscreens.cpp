#include "shellscreens.h"

#include <fstream>
#include <sstream>

#include "headless.h"

namespace qbtest {

Picture loadPicture(const std::string &name)
{
    std::ifstream in(dataDir() + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string b = ss.str();
    auto word = [&](size_t at, int bytes) {
        long v = 0;
        for (int i = bytes - 1; i >= 0; i--)
            v = v << 8 | (unsigned char)b[at + i];
        return v;
    };
    Picture p;
    if (b.size() < 54 || word(28, 2) != 8 || word(30, 4) != 0)
        return p;
    long offset = word(10, 4), w = word(18, 4), h = word(22, 4);
    long stride = (w + 3) & ~3L;
    if (w <= 0 || h <= 0 || offset + stride * h > (long)b.size())
        return p;
    p.w = (int)w;
    p.h = (int)h;
    p.index.resize(w * h);
    for (long y = 0; y < h; y++)  // stored bottom row first
        for (long x = 0; x < w; x++)
            p.index[y * w + x] = (unsigned char)b[offset + (h - 1 - y) * stride + x];
    return p;
}

int countIndex(const Screen &s, int x0, int y0, int x1, int y1, int want)
{
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            n += s[y * 640 + x] == want;
    return n;
}

bool waitForScreen(Game &g, const std::function<bool(const Screen &)> &test, int timeoutMs)
{
    for (int t = 0; t <= timeoutMs; t += 100) {
        if (test(g.screenIndices()))
            return true;
        sleepMs(100);
    }
    return false;
}

bool waitForFadedIn(Game &g, const std::function<bool(const Screen &)> &test, int timeoutMs)
{
    bool ok = waitForScreen(g, test, timeoutMs);
    sleepMs(400);
    return ok;
}

bool showsTitle(const Screen &s)
{
    static const Picture title = loadPicture("qname.bmp");
    if (title.w != 468 || title.h != 263)
        return false;
    for (int y = 10; y < 263; y += 40)
        for (int x = 10; x < 468; x += 50)
            if (s[(31 + y) * 640 + 85 + x] != title.at(x, y))
                return false;
    return true;
}

bool showsMenu(const Screen &s, int switchFace)
{
    // Inside each face, clear of the bevel and the label: (left + 4, top + 4).
    struct Face {
        int x, y, index;
    } faces[] = {{184, 44, switchFace}, {194, 263, 198}, {194, 293, 23},
                 {194, 323, 190},       {194, 383, 203}, {194, 413, 83}};
    for (const Face &f : faces)
        if (s[f.y * 640 + f.x] != f.index)
            return false;
    // The prompt in 215 above the buttons.
    return countIndex(s, 100, 120, 380, 200, 215) > 50;
}

}  // namespace qbtest
