/* Watches the running game from outside, loaded with LD_PRELOAD: it stands
 * between the program and a few Allegro calls that the program makes through
 * the dynamic linker, notes what it sees in an event file and passes every
 * call on unchanged.  The game itself is not touched.
 *
 * QB_OBSERVE_EVENTS names the event file; without it the library only
 * passes the calls on.  One event a line, times in nanoseconds of
 * CLOCK_MONOTONIC, ticks counted by the library's own wrapper around the
 * game's 100 Hz tick callback:
 *
 *   I <t> <pid>                         loaded
 *   G <t> <driver name>                 first copy of the back buffer
 *   P <t> <tick> <blits> <row> <bt> <bns> <btick> <cells> <rest>
 *                                       poll_joystick after <blits> (>= 1)
 *                                       full copies of the back buffer to
 *                                       the screen, the last of them at time
 *                                       <bt> and tick <btick>, taking <bns>
 *                                       ns and showing the falling block's
 *                                       top row <row> (-1: columns 8 to 10
 *                                       empty) and <cells> of the 400 cells
 *                                       filled; <rest> ns spent in rest()
 *                                       or nanosleep() since the last poll
 *   W <t> <tick>                        poll_joystick with no copy since the
 *                                       last poll: a wait for input begins
 *                                       (one line for all its polls)
 *   T <t> <text>                        textout_centre_ex
 *   K <t>                               readkey: a key taken from the buffer
 *                                       (at the name prompt, or the game
 *                                       emptying its buffer, as before a
 *                                       round message)
 *   X <t> <ns>                          a full copy of the back buffer has
 *                                       reached the X server: the first
 *                                       flush of the connection (XFlush,
 *                                       XSync) after the first image sent
 *                                       (XPutImage, XShmPutImage) since the
 *                                       copy began, <ns> after the copy's
 *                                       end (0 when it came within the copy);
 *                                       only for a copy that changes the
 *                                       picture (a copy of the same picture
 *                                       again sends nothing where only what
 *                                       changed is sent)
 *
 * The screen the game copies to is the library's `screen`, or, where the
 * platform presents the game's picture itself, that picture: a 640x480
 * 8-bit memory bitmap whose line switch is not that of the back buffer
 * (the platform's marks the lines drawn on).
 *
 * P lines end with <texts>: the centred texts drawn since that last copy.
 * A drop-loop pass draws none after its copy; the round message draws its
 * seven lines straight onto the screen before it polls, so its poll is no
 * pass.  W lines also come from the drop loop, which polls while it waits
 * for an input or the next fall after a pass that found nothing held.
 *
 * While the file named by QB_OBSERVE_WATCH exists (looked for twice a
 * second), a thread of the observer reads the library's input state every
 * 0.2 ms and the program's own thread notes what it does with it:
 *
 *   M <t> <input> <0|1>                 the library's state changed: input
 *                                       mouse1 (left button), down, up,
 *                                       left, right or enter
 *   B <t>                               a full copy of the back buffer
 *   R <t> <ms>                          rest(ms) begins
 *
 * In the drop loop every pass draws the field, copies it to the screen and
 * polls the joystick, so each pass shows up as one P line; the first pass
 * of a block follows the turn's own copies, so its <blits> is above 1.  The
 * waits for Enter and the pause poll without copying.
 */
#define _GNU_SOURCE
#include <allegro.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static FILE *events;
static pthread_t mainThread;
static long long lastFlush;

static volatile long ticks;
static void (*gameTick)(void);

static int blitsSincePoll;
static int shownRow = -1, shownCells;
static long long restNs;
static long long blitAt, blitNs;
static long blitTick;
static int driverNoted;
static int textsSinceBlit;

/* The input watch: on while the file QB_OBSERVE_WATCH exists. */
static const char *watchPath;
static volatile int watchOn;

static long long now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void *real(const char *name)
{
    void *f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "observe: %s not found\n", name);
        abort();
    }
    return f;
}

static void sleepNs(long ns)
{
    struct timespec ts = {ns / 1000000000L, ns % 1000000000L};
    nanosleep(&ts, NULL);
}

/* The library's own input state, as the game reads it; each change is noted
 * with the time the watch saw it (at most 0.2 ms after the library). */
static void *watchInput(void *unused)
{
    static const struct {
        const char *name;
        int scancode;
    } keys[] = {{"down", KEY_DOWN}, {"up", KEY_UP}, {"left", KEY_LEFT},
                {"right", KEY_RIGHT}, {"enter", KEY_ENTER}};
    enum { nkeys = sizeof keys / sizeof keys[0] };
    int was[nkeys + 1] = {0};
    long long lookedForFile = 0;
    (void)unused;
    for (;;) {
        long long t = now();
        if (t - lookedForFile > 500000000LL) {
            lookedForFile = t;
            watchOn = access(watchPath, F_OK) == 0;
        }
        if (!watchOn) {
            sleepNs(100000000L);
            continue;
        }
        int is[nkeys + 1];
        is[0] = mouse_b & 1;
        for (int k = 0; k < nkeys; k++)
            is[k + 1] = key[keys[k].scancode] != 0;
        for (int k = 0; k <= nkeys; k++)
            if (is[k] != was[k]) {
                fprintf(events, "M %lld %s %d\n", t, k ? keys[k - 1].name : "mouse1", is[k]);
                was[k] = is[k];
            }
        sleepNs(200000L);
    }
    return NULL;
}

__attribute__((constructor)) static void start(void)
{
    const char *path = getenv("QB_OBSERVE_EVENTS");
    if (!path || !*path)
        return;
    events = fopen(path, "w");
    if (!events)
        return;
    setvbuf(events, NULL, _IOFBF, 1 << 16);
    mainThread = pthread_self();
    fprintf(events, "I %lld %d\n", now(), (int)getpid());
    fflush(events);
    watchPath = getenv("QB_OBSERVE_WATCH");
    if (watchPath && *watchPath) {
        pthread_t watcher;
        pthread_create(&watcher, NULL, watchInput, NULL);
        pthread_detach(watcher);
    }
}

/* Only the program's own thread writes; the driver reads the file while the
 * game runs, so it is flushed at least every 50 ms of polling. */
static int watching(void)
{
    return events && pthread_equal(pthread_self(), mainThread);
}

static void flushSoon(long long t)
{
    if (t - lastFlush > 50000000LL) {
        fflush(events);
        lastFlush = t;
    }
}

static void countTick(void)
{
    __atomic_add_fetch(&ticks, 1, __ATOMIC_RELAXED);
    gameTick();
}

int install_int_ex(void (*proc)(void), long speed)
{
    static int (*next)(void (*)(void), long);
    if (!next)
        next = (int (*)(void (*)(void), long))real("install_int_ex");
    /* The game's tick counter: 100 Hz. */
    if (speed == BPS_TO_TIMER(100) && !gameTick) {
        gameTick = proc;
        return next(countTick, speed);
    }
    return next(proc, speed);
}

/* The top row of the falling block: the first row whose cells in the spawn
 * columns are not empty, read at the middle of each cell of the back
 * buffer (cell (i, j) covers x 41+20i..60+20i, y 41+20j..60+20j). */
static int blockRow(BITMAP *b)
{
    for (int j = 0; j < 20; j++)
        for (int i = 8; i <= 10; i++)
            if (b->line[51 + 20 * j][51 + 20 * i] != 72)
                return j;
    return -1;
}

/* How much of the field is drawn as squares or holes. */
static int filledCells(BITMAP *b)
{
    int n = 0;
    for (int j = 0; j < 20; j++)
        for (int i = 0; i < 20; i++)
            n += b->line[51 + 20 * j][51 + 20 * i] != 72;
    return n;
}

/* A copy on its way to the X server (see the X line). */
static long long copyStart, copyEnd;
static int copyPending, copyPut;

static int isScreen(BITMAP *dest, BITMAP *source)
{
    return dest == screen ||
           (is_memory_bitmap(dest) && dest->w == 640 && dest->h == 480 &&
            bitmap_color_depth(dest) == 8 && dest->write_bank != source->write_bank);
}

static void imageSent(void)
{
    if (__atomic_load_n(&copyPending, __ATOMIC_ACQUIRE) &&
        now() >= __atomic_load_n(&copyStart, __ATOMIC_ACQUIRE))
        __atomic_store_n(&copyPut, 1, __ATOMIC_RELEASE);
}

static void flushed(void)
{
    if (!events || !__atomic_load_n(&copyPut, __ATOMIC_ACQUIRE) ||
        !__atomic_exchange_n(&copyPending, 0, __ATOMIC_ACQ_REL))
        return;
    long long t = now();
    long long end = __atomic_load_n(&copyEnd, __ATOMIC_ACQUIRE);
    fprintf(events, "X %lld %lld\n", t, end && t > end ? t - end : 0);
}

int XPutImage(Display *d, Drawable w, GC gc, XImage *image, int sx, int sy, int dx, int dy,
              unsigned int width, unsigned int height)
{
    static int (*next)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                       unsigned int);
    if (!next)
        next = (int (*)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                        unsigned int))real("XPutImage");
    imageSent();
    return next(d, w, gc, image, sx, sy, dx, dy, width, height);
}

Bool XShmPutImage(Display *d, Drawable w, GC gc, XImage *image, int sx, int sy, int dx, int dy,
                  unsigned int width, unsigned int height, Bool sendEvent)
{
    static Bool (*next)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                        unsigned int, Bool);
    if (!next)
        next = (Bool (*)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                         unsigned int, Bool))real("XShmPutImage");
    imageSent();
    return next(d, w, gc, image, sx, sy, dx, dy, width, height, sendEvent);
}

int XFlush(Display *d)
{
    static int (*next)(Display *);
    if (!next)
        next = (int (*)(Display *))real("XFlush");
    int r = next(d);
    flushed();
    return r;
}

int XSync(Display *d, Bool discard)
{
    static int (*next)(Display *, Bool);
    if (!next)
        next = (int (*)(Display *, Bool))real("XSync");
    int r = next(d, discard);
    flushed();
    return r;
}

void blit(BITMAP *source, BITMAP *dest, int sx, int sy, int dx, int dy, int w, int h)
{
    static void (*next)(BITMAP *, BITMAP *, int, int, int, int, int, int);
    if (!next)
        next = (void (*)(BITMAP *, BITMAP *, int, int, int, int, int, int))real("blit");

    int whole = watching() && source != screen && isScreen(dest, source) && source->w == 640 &&
                source->h == 480 && is_memory_bitmap(source) &&
                bitmap_color_depth(source) == 8 && sx == 0 && sy == 0 && dx == 0 &&
                dy == 0 && w == 640 && h == 480;
    if (!whole) {
        next(source, dest, sx, sy, dx, dy, w, h);
        return;
    }
    int row = blockRow(source);
    int cells = filledCells(source);
    static unsigned char lastCopied[480][640];
    int changes = 0;
    for (int y = 0; y < 480; y++)
        if (memcmp(lastCopied[y], source->line[y], 640)) {
            memcpy(lastCopied[y], source->line[y], 640);
            changes = 1;
        }
    long tick0 = ticks;
    long long t0 = now();
    if (changes) {
        __atomic_store_n(&copyEnd, 0, __ATOMIC_RELEASE);
        __atomic_store_n(&copyPut, 0, __ATOMIC_RELEASE);
        __atomic_store_n(&copyStart, t0, __ATOMIC_RELEASE);
        __atomic_store_n(&copyPending, 1, __ATOMIC_RELEASE);
    }
    next(source, dest, sx, sy, dx, dy, w, h);
    long long t1 = now();
    __atomic_store_n(&copyEnd, t1, __ATOMIC_RELEASE);
    blitsSincePoll++;
    textsSinceBlit = 0;
    if (watchOn) {
        fprintf(events, "B %lld\n", t0);
        fflush(events);
    }
    shownRow = row;
    shownCells = cells;
    blitAt = t0;
    blitTick = tick0;
    blitNs = t1 - t0;
    if (!driverNoted) {
        driverNoted = 1;
        fprintf(events, "G %lld %s\n", t0, gfx_driver ? gfx_driver->name : "?");
        fflush(events);
    }
}

int poll_joystick(void)
{
    static int (*next)(void);
    static int waiting;
    if (!next)
        next = (int (*)(void))real("poll_joystick");
    if (watching()) {
        long long t = now();
        if (blitsSincePoll) {
            fprintf(events, "P %lld %ld %d %d %lld %lld %ld %d %lld %d\n", t, ticks,
                    blitsSincePoll, shownRow, blitAt, blitNs, blitTick, shownCells, restNs,
                    textsSinceBlit);
            blitsSincePoll = 0;
            restNs = 0;
            waiting = 0;
        } else if (!waiting) {
            /* One line for all the polls of a wait. */
            fprintf(events, "W %lld %ld\n", t, ticks);
            waiting = 1;
        }
        flushSoon(t);
    }
    return next();
}

void textout_centre_ex(BITMAP *bmp, const FONT *f, const char *s, int x, int y, int color,
                       int bg)
{
    static void (*next)(BITMAP *, const FONT *, const char *, int, int, int, int);
    if (!next)
        next = (void (*)(BITMAP *, const FONT *, const char *, int, int, int, int))real(
            "textout_centre_ex");
    if (watching()) {
        char clean[80];
        int n = 0;
        for (const char *c = s; *c && n < (int)sizeof clean - 1; c++)
            clean[n++] = (*c >= 32 && *c < 127) ? *c : '?';
        clean[n] = '\0';
        fprintf(events, "T %lld %s\n", now(), clean);
        fflush(events);
        textsSinceBlit++;
    }
    next(bmp, f, s, x, y, color, bg);
}

void rest(unsigned int ms)
{
    static void (*next)(unsigned int);
    if (!next)
        next = (void (*)(unsigned int))real("rest");
    if (!watching()) {
        next(ms);
        return;
    }
    long long t0 = now();
    if (watchOn) {
        fprintf(events, "R %lld %u\n", t0, ms);
        fflush(events);
    }
    next(ms);
    restNs += now() - t0;
}

/* The game's own short sleeps between two looks at the input count with
 * the rests: time the program spends waiting, not working. */
int nanosleep(const struct timespec *req, struct timespec *rem)
{
    static int (*next)(const struct timespec *, struct timespec *);
    if (!next)
        next = (int (*)(const struct timespec *, struct timespec *))real("nanosleep");
    if (!watching())
        return next(req, rem);
    long long t0 = now();
    int r = next(req, rem);
    restNs += now() - t0;
    return r;
}

int readkey(void)
{
    static int (*next)(void);
    if (!next)
        next = (int (*)(void))real("readkey");
    if (watching()) {
        fprintf(events, "K %lld\n", now());
        fflush(events);
    }
    return next();
}
