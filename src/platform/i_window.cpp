#include "platform/i_window.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/i_icon.h"
#include "platform/i_replace.h"

// The picture the library puts in the window's WM_HINTS (its own, unless
// it is told otherwise); the library exports it without declaring it.
extern "C" void *allegro_icon;

namespace qb {

namespace {

const char gameTitle[] = "Quorbil";

// The icon pixmap and its mask for WM_HINTS, made once on the display.
Pixmap iconPixmap = None, iconMask = None;

// The library's own defaults for the window, which it puts back whenever
// it gives up a screen (on every change of mode).
void (*libraryDefaults)(void) = nullptr;

Atom atom(const char *name) { return XInternAtom(_xwin.display, name, False); }

void setUtf8(Window w, const char *property, const char *text)
{
    XChangeProperty(_xwin.display, w, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(text), static_cast<int>(std::strlen(text)));
}

// The pixel value of an opaque colour on the screen's default visual.
unsigned long pixelOf(uint32_t argb)
{
    Display *d = _xwin.display;
    int screen = DefaultScreen(d);
    Visual *v = DefaultVisual(d, screen);
    unsigned r = argb >> 16 & 0xff, g = argb >> 8 & 0xff, b = argb & 0xff;
    if (v->c_class == TrueColor || v->c_class == DirectColor) {
        auto place = [](unsigned value, unsigned long mask) {
            if (!mask)
                return 0UL;
            int shift = __builtin_ctzl(mask), bits = __builtin_popcountl(mask);
            unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                                             : value >> (8 - bits);
            return scaled << shift & mask;
        };
        return place(r, v->red_mask) | place(g, v->green_mask) | place(b, v->blue_mask);
    }
    XColor c{};
    c.red = static_cast<unsigned short>(r * 257);
    c.green = static_cast<unsigned short>(g * 257);
    c.blue = static_cast<unsigned short>(b * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(d, DefaultColormap(d, screen), &c))
        return c.pixel;
    return BlackPixel(d, screen);
}

// The smallest picture as a pixmap of the screen's depth and a mask of its
// opaque pixels, for window managers that read only WM_HINTS.
void makeIconPixmaps()
{
    Display *d = _xwin.display;
    int screen = DefaultScreen(d);
    Window root = RootWindow(d, screen);
    const IconPicture &p = iconPictures[0];
    const int n = p.size;

    XImage *image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0,
                                 nullptr, n, n, 32, 0);
    if (!image)
        return;
    image->data = static_cast<char *>(std::calloc(image->bytes_per_line, n));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    std::vector<unsigned long> pixels;
    std::vector<uint32_t> seen;
    std::vector<unsigned char> mask((n + 7) / 8 * n, 0);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            uint32_t argb = iconPixel(p, x, y);
            if (!(argb >> 24)) {
                XPutPixel(image, x, y, 0);
                continue;
            }
            mask[y * ((n + 7) / 8) + x / 8] |= static_cast<unsigned char>(1 << (x % 8));
            std::size_t k = 0;
            while (k < seen.size() && seen[k] != argb)
                k++;
            if (k == seen.size()) {
                seen.push_back(argb);
                pixels.push_back(pixelOf(argb));
            }
            XPutPixel(image, x, y, pixels[k]);
        }

    iconPixmap = XCreatePixmap(d, root, n, n, DefaultDepth(d, screen));
    GC gc = XCreateGC(d, iconPixmap, 0, nullptr);
    XPutImage(d, iconPixmap, gc, image, 0, 0, 0, 0, n, n);
    XFreeGC(d, gc);
    XDestroyImage(image);
    iconMask = XCreateBitmapFromData(d, root, reinterpret_cast<const char *>(mask.data()), n, n);
}

// WM_HINTS with the game's icon in place of whatever picture they held; one
// the library made is freed, as the library never frees it.
void setIconHints(Window w)
{
    if (iconPixmap == None)
        makeIconPixmaps();
    XWMHints *hints = XGetWMHints(_xwin.display, w);
    XWMHints fresh{};
    XWMHints *h = hints ? hints : &fresh;
    if ((h->flags & IconPixmapHint) && h->icon_pixmap != None && h->icon_pixmap != iconPixmap)
        XFreePixmap(_xwin.display, h->icon_pixmap);
    if ((h->flags & IconMaskHint) && h->icon_mask != None && h->icon_mask != iconMask)
        XFreePixmap(_xwin.display, h->icon_mask);
    h->flags &= ~(IconPixmapHint | IconMaskHint);
    if (iconPixmap != None) {
        h->flags |= IconPixmapHint;
        h->icon_pixmap = iconPixmap;
    }
    if (iconMask != None) {
        h->flags |= IconMaskHint;
        h->icon_mask = iconMask;
    }
    XSetWMHints(_xwin.display, w, h);
    if (hints)
        XFree(hints);
}

// Every picture as _NET_WM_ICON has them: width, height, then the pixels
// as 0xAARRGGBB, row by row.
void setNetIcon(Window w)
{
    std::vector<long> words;
    for (const IconPicture &p : iconPictures) {
        words.push_back(p.size);
        words.push_back(p.size);
        for (int y = 0; y < p.size; y++)
            for (int x = 0; x < p.size; x++)
                words.push_back(static_cast<long>(iconPixel(p, x, y)));
    }
    // In pieces, each well inside the smallest request a server must take.
    const std::size_t piece = 16384;
    Atom icon = atom("_NET_WM_ICON");
    for (std::size_t at = 0; at < words.size(); at += piece) {
        std::size_t n = std::min(piece, words.size() - at);
        XChangeProperty(_xwin.display, w, icon, XA_CARDINAL, 32, at == 0 ? PropModeReplace : PropModeAppend,
                        reinterpret_cast<const unsigned char *>(words.data() + at), static_cast<int>(n));
    }
}

// The library's defaults, and then the game's icon again.
void defaultsAndIcon()
{
    if (libraryDefaults)
        libraryDefaults();
    if (_xwin.wm_window != None)
        setIconHints(_xwin.wm_window);
}

// The close button: the game ends as a quit signal ends it.
void closeButton() { endWhenWhole(); }

}  // namespace

void dressWindow()
{
    if (!system_driver || system_driver->id != SYSTEM_XWINDOWS || !_xwin.display)
        return;
    // The library's own title, so that its defaults keep it.
    set_window_title(gameTitle);
    set_close_button_callback(closeButton);

    XLOCK();
    Window w = _xwin.wm_window;
    if (w != None) {
        // The library makes no picture of its own any more, and puts the
        // game's back wherever it sets its defaults.
        allegro_icon = nullptr;
        if (_xwin_window_defaultor != defaultsAndIcon) {
            libraryDefaults = _xwin_window_defaultor;
            _xwin_window_defaultor = defaultsAndIcon;
        }

        setUtf8(w, "_NET_WM_NAME", gameTitle);
        setUtf8(w, "_NET_WM_ICON_NAME", gameTitle);
        XSetIconName(_xwin.display, w, gameTitle);
        setIconHints(w);
        setNetIcon(w);

        // The process behind the window, and the machine it runs on, which
        // names the process's number.
        long pid = getpid();
        XChangeProperty(_xwin.display, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        char host[HOST_NAME_MAX + 1] = {};
        if (gethostname(host, sizeof host - 1) == 0) {
            char *hostp = host;
            XTextProperty text;
            if (XStringListToTextProperty(&hostp, 1, &text)) {
                XSetWMClientMachine(_xwin.display, w, &text);
                XFree(text.value);
            }
        }
        XFlush(_xwin.display);
    }
    XUNLOCK();
}

}  // namespace qb
