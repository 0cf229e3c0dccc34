#include "platform/i_display.h"

#include "platform/i_options.h"
#include "platform/i_window.h"

#include <allegro/platform/aintunix.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>
#include <xalleg.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// The library's own X input handler, which the game's wraps, and its step
// that sends a part of its screen to the X server, converted to the
// window's pixels; the library exports both without declaring them.
extern "C" void _xwin_private_handle_input(void);
extern "C" void _xwin_update_screen(int x, int y, int w, int h);

namespace qb {

namespace {

const int pictureW = 640, pictureH = 480;

// The picture the game draws on, and what of it (with the pointer over it)
// is on the display now.
BITMAP *picture = nullptr;
BITMAP *shown = nullptr;

std::atomic<int> scale{1};
std::atomic<bool> fullscreenNow{true};
std::atomic<bool> managed{false};  // a window manager runs
bool onX = false;

// Lines of the picture drawn on since the presenter last looked. The
// picture's line switch marks them, as the library's X driver does for its
// own screen: every drawing call asks for each line it writes.
std::atomic<unsigned char> touched[pictureH];
std::atomic<bool> anyTouched{false};

uintptr_t markLine(BITMAP *bmp, int line)
{
    touched[line].store(1, std::memory_order_relaxed);
    anyTouched.store(true, std::memory_order_release);
    return reinterpret_cast<uintptr_t>(bmp->line[line]);
}

std::atomic<bool> pointerShown{false};
std::atomic<bool> switchWanted{false};
std::atomic<bool> presenting{false};
std::atomic<bool> redrawAll{false};

// Held while presenting, and while the display is changed.
std::mutex presentLock;
pthread_t presenter;
bool presenterStarted = false;

// How often the presenter looks: a change reaches the X server within one
// look and one copy, well inside a 60 Hz frame.
const long lookEveryNs = 4000000;

struct rectangle {
    int x = 0, y = 0, w = 0, h = 0;
    bool covers(int line) const { return w > 0 && line >= y && line < y + h; }
};

// The pointer as it was last presented, in picture coordinates.
rectangle pointerWas;

// Picture line y with the pointer over it, into out.
void composeLine(int y, const rectangle &pointer, BITMAP *sprite, unsigned char *out)
{
    std::memcpy(out, picture->line[y], pictureW);
    if (!pointer.covers(y))
        return;
    const unsigned char *row = sprite->line[y - pointer.y];
    int mask = bitmap_mask_color(sprite);
    for (int i = 0; i < pointer.w; i++) {
        int x = pointer.x + i;
        if (x >= 0 && x < pictureW && row[i] != mask)
            out[x] = row[i];
    }
}

// A band of the library's X screen written: converted to the window's
// pixels and sent to the X server, as the library does after its own
// drawing calls.
void putOnX(int x, int y, int w, int h) { _xwin_update_screen(x, y, w, h); }

}  // namespace

// One look: the lines drawn on, and those the pointer leaves or comes to,
// made up afresh; what differs from what is shown is written into dst at
// scale k, and put for each band of it. Whether anything was.
bool presentChanges(BITMAP *dst, int k, bool all, void (*put)(int x, int y, int w, int h))
{
    static unsigned char lookAgain[pictureH];
    rectangle pointer;
    BITMAP *sprite = ::mouse_sprite;
    if (pointerShown.load() && sprite && bitmap_color_depth(sprite) == 8) {
        pointer.x = ::mouse_x / k - ::mouse_x_focus;
        pointer.y = ::mouse_y / k - ::mouse_y_focus;
        pointer.w = sprite->w;
        pointer.h = sprite->h;
    }
    bool pointerMoved = pointer.x != pointerWas.x || pointer.y != pointerWas.y ||
                        pointer.w != pointerWas.w || pointer.h != pointerWas.h;
    bool drawn = anyTouched.exchange(false, std::memory_order_acquire);
    bool again = false;
    for (int y = 0; y < pictureH && !again; y++)
        again = lookAgain[y] != 0;
    if (!all && !drawn && !again && !pointerMoved)
        return false;

    unsigned char line[pictureW];
    int bandTop = -1, bandX0 = pictureW, bandX1 = -1;
    bool presented = false;
    auto flushBand = [&](int bottom) {
        if (bandTop < 0)
            return;
        scaleLines(shown, dst, k, bandX0, bandX1, bandTop, bottom);
        if (put)
            put(bandX0 * k, bandTop * k, (bandX1 - bandX0 + 1) * k, (bottom - bandTop + 1) * k);
        presented = true;
        bandTop = -1;
        bandX0 = pictureW;
        bandX1 = -1;
    };
    for (int y = 0; y < pictureH; y++) {
        // A line drawn on is looked at on this look and the next, so that a
        // drawing call still writing it as it is copied is seen whole.
        bool drawnOn = touched[y].exchange(0, std::memory_order_relaxed) != 0;
        bool look = all || drawnOn || lookAgain[y] ||
                    (pointerMoved && (pointer.covers(y) || pointerWas.covers(y)));
        lookAgain[y] = drawnOn;
        int x0 = pictureW, x1 = -1;
        if (look) {
            composeLine(y, pointer, sprite, line);
            unsigned char *was = shown->line[y];
            if (all) {
                x0 = 0;
                x1 = pictureW - 1;
            } else {
                int i = 0;
                while (i < pictureW && line[i] == was[i])
                    i++;
                if (i < pictureW) {
                    x0 = i;
                    int j = pictureW - 1;
                    while (line[j] == was[j])
                        j--;
                    x1 = j;
                }
            }
            if (x1 >= x0)
                std::memcpy(was, line, pictureW);
        }
        if (x1 >= x0) {
            if (bandTop < 0)
                bandTop = y;
            if (x0 < bandX0)
                bandX0 = x0;
            if (x1 > bandX1)
                bandX1 = x1;
        } else {
            flushBand(y - 1);
        }
    }
    flushBand(pictureH - 1);
    pointerWas = pointer;
    return presented;
}

namespace {

// Input taken in from the X server since the game's waits last looked: an
// event counter they sleep on, so a key or a click wakes them at once.
const int inputCame = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

void sayInputCame()
{
    uint64_t one = 1;
    if (inputCame >= 0 && write(inputCame, &one, sizeof one) < 0) {
        // The counter is full of wake-ups already: the waits wake all the same.
    }
}

// The library takes the X server's events in on its background thread once
// each 10 ms (a round trip to the server each time), so a key pressed just
// after one waits most of that before the game can see it. Between its
// looks at the picture the presenter watches the X connection instead, and
// takes events in as they arrive (the library's background callbacks held
// off meanwhile, as while the library's own code runs), no more often than
// once a millisecond, so a stream of pointer motion costs no more than that.
// While it watches, the background thread's turn only sends what the
// library has drawn; should the presenter be held up (a display switch
// under way), the background thread takes the input in as before.
const long soonestInputAgainNs = 1000000;
const long presenterWatchesForNs = 25000000;
std::atomic<long long> watchedAtNs{0};

void handleInput();

long long nowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void sleepNs(long ns)
{
    timespec pause = {ns / 1000000000L, ns % 1000000000L};
    nanosleep(&pause, nullptr);
}

// The input handler's turn on the library's background thread (under the
// library's X lock). After the pointer is placed the library follows it in
// a mode of its own that ends after so many of these turns: those run here
// as before, whoever watches.
void backgroundTurn()
{
    if (!_xwin.mouse_warped && nowNs() - watchedAtNs.load() < presenterWatchesForNs) {
        if (_xwin.display)
            XFlush(_xwin.display);
        return;
    }
    handleInput();
}

// Whether events wait, read from the connection or already read by another
// of the library's calls (the connection also wakes for the replies those
// calls wait for: those are not events).
bool eventsWaiting()
{
    XLOCK();
    bool waiting = _xwin.display && XEventsQueued(_xwin.display, QueuedAfterReading) > 0;
    XUNLOCK();
    return waiting;
}

// The library's input step, run as its background thread runs it: that
// thread holds its callbacks' lock and then takes the X lock, so they are
// held off here before the X lock is taken, never while it is held.
void takeInput()
{
    _unix_bg_man->disable_interrupts();
    XLOCK();
    handleInput();
    XUNLOCK();
    _unix_bg_man->enable_interrupts();
}

void takeInputUntilTheLook()
{
    long long look = nowNs() + lookEveryNs;
    for (;;) {
        watchedAtNs.store(nowNs());
        if (eventsWaiting()) {
            takeInput();
            sleepNs(std::min<long long>(soonestInputAgainNs, std::max<long long>(0, look - nowNs())));
        }
        long long left = look - nowNs();
        if (left <= 0 || !presenting.load())
            return;
        pollfd x{_xwin.display ? ConnectionNumber(_xwin.display) : -1, POLLIN, 0};
        timespec wait = {0, static_cast<long>(left)};
        int ready = x.fd < 0 ? -1 : ppoll(&x, 1, &wait, nullptr);
        if (ready < 0 || (ready > 0 && !(x.revents & POLLIN))) {
            sleepNs(static_cast<long>(left));  // no connection to watch: the library ends
            return;
        }
    }
}

void *presentLoop(void *)
{
    while (presenting.load()) {
        takeInputUntilTheLook();
        std::lock_guard<std::mutex> hold(presentLock);
        if (!picture || !::screen)
            continue;
        // The library's screen is written under its lock, as its own
        // drawing calls write it.
        XLOCK();
        if (presentChanges(::screen, scale.load(), redrawAll.exchange(false), putOnX))
            XFlush(_xwin.display);
        XUNLOCK();
    }
    return nullptr;
}

// The library's shutdown (at exit, or called by the game when a start-up
// file is damaged) first stops the presenter: the screen it copies to goes.
void stopPresenter()
{
    _xwin_input_handler = nullptr;
    if (!presenterStarted)
        return;
    presenting.store(false);
    pthread_join(presenter, nullptr);
    presenterStarted = false;
}

// X's side of the window: its full-screen state and its place.
Atom atom(const char *name) { return XInternAtom(_xwin.display, name, False); }

// The 32-bit items (at most `most`) of window w's property `name` of the
// given type; none where it is unset or of another kind.
std::vector<long> longProperty(Window w, const char *name, Atom type, long most)
{
    std::vector<long> items;
    Atom actual;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(_xwin.display, w, atom(name), 0, most, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        format == 32)
        items.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
    if (data)
        XFree(data);
    return items;
}

bool windowManagerRuns()
{
    return longProperty(DefaultRootWindow(_xwin.display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).size() == 1;
}

// The desktop's work area (without panels and docks), or the whole screen
// where the desktop does not say.
void workArea(int &w, int &h)
{
    w = DisplayWidth(_xwin.display, _xwin.screen);
    h = DisplayHeight(_xwin.display, _xwin.screen);
    std::vector<long> area = longProperty(DefaultRootWindow(_xwin.display), "_NET_WORKAREA", XA_CARDINAL, 4);
    if (area.size() == 4 && area[2] > 0 && area[3] > 0) {
        w = static_cast<int>(area[2]);
        h = static_cast<int>(area[3]);
    }
}

// The window's full-screen state: on a window not yet shown as the property
// the window manager reads when it takes the window in, on a shown one as
// the request to the window manager that the desktop's standard names.
void askFullscreen(bool on)
{
    Atom state = atom("_NET_WM_STATE"), full = atom("_NET_WM_STATE_FULLSCREEN");
    XWindowAttributes attributes;
    XGetWindowAttributes(_xwin.display, _xwin.wm_window, &attributes);
    if (attributes.map_state == IsUnmapped) {
        if (on)
            XChangeProperty(_xwin.display, _xwin.wm_window, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(&full), 1);
        else
            XDeleteProperty(_xwin.display, _xwin.wm_window, state);
        return;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = _xwin.wm_window;
    e.xclient.message_type = state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    e.xclient.data.l[1] = static_cast<long>(full);
    e.xclient.data.l[3] = 1;  // asked for by the application
    XSendEvent(_xwin.display, DefaultRootWindow(_xwin.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void setSizeHints(int minW, int minH, int maxW, int maxH)
{
    XSizeHints *hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = PMinSize | PMaxSize | PBaseSize;
    hints->min_width = hints->base_width = minW;
    hints->min_height = hints->base_height = minH;
    hints->max_width = maxW;
    hints->max_height = maxH;
    XSetWMNormalHints(_xwin.display, _xwin.wm_window, hints);
    XFree(hints);
}

// The picture's window in the middle of the window that carries it.
void centrePicture(int outerW, int outerH)
{
    int k = scale.load();
    int x = (outerW - pictureW * k) / 2, y = (outerH - pictureH * k) / 2;
    XMoveWindow(_xwin.display, _xwin.window, x > 0 ? x : 0, y > 0 ? y : 0);
}

// F11 as the library's keyboard handler sees it: a press (not a repeat)
// asks for the switch; it never reaches the key buffer, so nothing is typed.
// Both run in the library's input thread.
std::atomic<bool> f11Held{false};

void noteF11(int scancode)
{
    if ((scancode & 0x7f) != KEY_F11)
        return;
    bool press = !(scancode & 0x80);
    if (press && !f11Held.exchange(true))
        switchWanted.store(true);
    else if (!press)
        f11Held.store(false);
}

int withoutF11(int key, int *scancode)
{
    if (*scancode == KEY_F11) {
        *scancode = 0;
        return 0;
    }
    return key;
}

// Whether the window manager shows the window as full screen now.
bool shownFullscreen()
{
    const long fullscreen = static_cast<long>(atom("_NET_WM_STATE_FULLSCREEN"));
    for (long state : longProperty(_xwin.wm_window, "_NET_WM_STATE", XA_ATOM, 32))
        if (state == fullscreen)
            return true;
    return false;
}

// For a while after a switch the window's state is looked at, and asked for
// again where the window manager has not taken the request (one that came
// on the heels of the last may be dropped). After that the window manager's
// word stands: a player may leave full screen through it.
std::atomic<long long> checkStateUntil{0};
const long long checkStateForNs = 3000000000LL, checkStateEveryNs = 250000000LL;

void keepStateAsked()
{
    static long long lastLook = 0;
    long long t = nowNs();
    if (!managed.load() || t > checkStateUntil.load() || t - lastLook < checkStateEveryNs)
        return;
    lastLook = t;
    bool want = fullscreenNow.load();
    if (shownFullscreen() != want) {
        askFullscreen(want);
        if (!want)
            XResizeWindow(_xwin.display, _xwin.wm_window, pictureW * scale.load(), pictureH * scale.load());
        XFlush(_xwin.display);
    }
}

// The library's X input handler, with the window's state kept as asked and
// the picture kept in the middle when the window manager sizes the window.
void handleInput()
{
    keepStateAsked();
    XEvent e;
    bool configured = false;
    int w = 0, h = 0;
    while (_xwin.wm_window && XCheckTypedWindowEvent(_xwin.display, _xwin.wm_window, ConfigureNotify, &e)) {
        configured = true;
        w = e.xconfigure.width;
        h = e.xconfigure.height;
    }
    if (configured)
        centrePicture(w, h);
    // The looks above have read what the X server had sent.
    bool events = _xwin.display && XQLength(_xwin.display) > 0;
    _xwin_private_handle_input();
    if (events)
        sayInputCame();
}

// The events the window that carries the picture takes itself: the pointer
// counts only over the picture, so the black around it takes no pointer
// events of its own.
void keepPointerToPicture()
{
    XSelectInput(_xwin.display, _xwin.wm_window,
                 KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask | ExposureMask |
                     PropertyChangeMask);
}

// The library's mode for the picture at scale k, in the state wanted.
int setMode(bool fullscreen)
{
    int k;
    int screenW = DisplayWidth(_xwin.display, _xwin.screen);
    int screenH = DisplayHeight(_xwin.display, _xwin.screen);
    if (fullscreen) {
        k = largestScale(screenW, screenH);
    } else if (displayWanted.scale > 0) {
        k = displayWanted.scale;
    } else {
        int w, h;
        workArea(w, h);
        k = largestScale(w, h);
    }
    bool wm = windowManagerRuns();

    PALETTE palette;
    get_palette(palette);
    int px = mouse_x, py = mouse_y;
    bool open = ::screen && scale.load() == k && ::screen->w == pictureW * k;
    if (!open) {
        XLOCK();
        askFullscreen(fullscreen);
        XUNLOCK();
        if (::set_gfx_mode(GFX_XWINDOWS, pictureW * k, pictureH * k, 0, 0) != 0)
            return -1;
        scale.store(k);
        set_palette(palette);
    }
    XLOCK();
    keepPointerToPicture();
    if (fullscreen) {
        setSizeHints(pictureW * k, pictureH * k, screenW, screenH);
        if (wm) {
            askFullscreen(true);
        } else {
            XMoveResizeWindow(_xwin.display, _xwin.wm_window, 0, 0, screenW, screenH);
        }
        centrePicture(screenW, screenH);
    } else {
        setSizeHints(pictureW * k, pictureH * k, pictureW * k, pictureH * k);
        if (wm)
            askFullscreen(false);
        XResizeWindow(_xwin.display, _xwin.wm_window, pictureW * k, pictureH * k);
        XMoveWindow(_xwin.display, _xwin.window, 0, 0);
    }
    if (!wm)
        XSetInputFocus(_xwin.display, _xwin.wm_window, RevertToPointerRoot, CurrentTime);
    XFlush(_xwin.display);
    XUNLOCK();
    if (px != ::mouse_x / k || py != ::mouse_y / k)
        ::position_mouse(px * k, py * k);
    fullscreenNow.store(fullscreen);
    managed.store(wm);
    checkStateUntil.store(nowNs() + checkStateForNs);
    return 0;
}

}  // namespace

screenBitmap::operator BITMAP *() const { return picture ? picture : ::screen; }
const screenBitmap screen{};

mouseCoordinate::operator int() const
{
    int k = scale.load(std::memory_order_relaxed);
    return (axis == 0 ? ::mouse_x : ::mouse_y) / k;
}
const mouseCoordinate mouse_x{0}, mouse_y{1};

void show_mouse(BITMAP *bmp)
{
    if (!picture)
        ::show_mouse(bmp);
    else
        pointerShown.store(bmp != nullptr);
}

void show_mouse(screenBitmap)
{
    if (!picture)
        ::show_mouse(::screen);
    else
        pointerShown.store(true);
}

void position_mouse(int x, int y)
{
    int k = scale.load();
    ::position_mouse(x * k, y * k);
}

void rest(unsigned int ms)
{
    takeDisplaySwitch();
    ::rest(ms);
}

int largestScale(int w, int h)
{
    int k = w / pictureW < h / pictureH ? w / pictureW : h / pictureH;
    return k > 1 ? k : 1;
}

void scaleLines(BITMAP *src, BITMAP *dst, int k, int x0, int x1, int y0, int y1)
{
    int w = x1 - x0 + 1;
    for (int y = y0; y <= y1; y++) {
        const unsigned char *s = src->line[y] + x0;
        unsigned char *d = dst->line[y * k] + x0 * k;
        switch (k) {
        case 1:
            std::memcpy(d, s, w);
            break;
        case 2:
            for (int i = 0; i < w; i++)
                d[2 * i] = d[2 * i + 1] = s[i];
            break;
        case 4:
            for (int i = 0; i < w; i++) {
                uint32_t v = s[i] * 0x01010101u;
                std::memcpy(d + 4 * i, &v, 4);
            }
            break;
        default:
            for (int i = 0; i < w; i++)
                std::memset(d + k * i, s[i], k);
        }
        for (int r = 1; r < k; r++)
            std::memcpy(dst->line[y * k + r] + x0 * k, d, w * k);
    }
}

int displayScale() { return scale.load(); }

BITMAP *openPicture()
{
    if (!picture) {
        picture = create_bitmap_ex(8, pictureW, pictureH);
        shown = create_bitmap_ex(8, pictureW, pictureH);
        if (!picture || !shown)
            return nullptr;
        clear_bitmap(picture);
        clear_bitmap(shown);
        picture->write_bank = reinterpret_cast<void *>(markLine);
    }
    return picture;
}

int openDisplay(int card, int w, int h, int v_w, int v_h)
{
    // Only the X display is the desktop's; elsewhere the library's own mode.
    if (!_xwin.display || w != pictureW || h != pictureH || (card != GFX_AUTODETECT && card != GFX_XWINDOWS))
        return ::set_gfx_mode(card, w, h, v_w, v_h);
    set_color_depth(8);
    {
        std::lock_guard<std::mutex> hold(presentLock);
        if (setMode(displayWanted.fullscreen != 0) != 0)
            return ::set_gfx_mode(card, w, h, v_w, v_h);
        if (!openPicture())
            return -1;
        onX = true;
        redrawAll.store(true);
    }
    XLOCK();
    _xwin_input_handler = backgroundTurn;
    XUNLOCK();
    keyboard_lowlevel_callback = noteF11;
    keyboard_ucallback = withoutF11;
    if (!presenterStarted) {
        presenting.store(true);
        if (pthread_create(&presenter, nullptr, presentLoop, nullptr) == 0) {
            presenterStarted = true;
            _add_exit_func(stopPresenter, "qb::stopPresenter");
        }
    }
    return 0;
}

void sleepUntilInput(long ns)
{
    pollfd came{inputCame, POLLIN, 0};
    timespec wait = {ns / 1000000000L, ns % 1000000000L};
    if (inputCame < 0 || ppoll(&came, 1, &wait, nullptr) <= 0)
        return;
    uint64_t count;
    if (read(inputCame, &count, sizeof count) < 0) {
        // Taken by nobody else: the next wait sees the counter again.
    }
}

void takeDisplaySwitch()
{
    if (!onX || !switchWanted.exchange(false))
        return;
    {
        std::lock_guard<std::mutex> hold(presentLock);
        displayWanted.fullscreen = fullscreenNow ? 0 : 1;
        if (setMode(displayWanted.fullscreen != 0) != 0)
            return;
        redrawAll.store(true);
    }
    dressWindow();  // a new scale is a new window
    saveDisplayChoice();
}

}  // namespace qb
