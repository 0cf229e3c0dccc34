#include "fuzz_support.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "headless.h"
#include "keyboard.h"

namespace qbfuzz {

namespace {

std::string scratch;  // removed when the run ends
std::deque<Point> clicks;
bool pressed = false;

void setButton(int b)
{
    _mouse_b = b;
    mouse_b = b;
}

void pressNext()
{
    if (pressed || clicks.empty())
        return;
    Point p = clicks.front();
    clicks.pop_front();
    _mouse_x = mouse_x = p.x;
    _mouse_y = mouse_y = p.y;
    setButton(1);
    pressed = true;
}

// The timer of the test keyboard, with two calls looked at on the way.
TIMER_DRIVER hooked;
void (*plainRemove)(void (*)());
void (*plainRest)(unsigned int, void (*)());

// show_mouse() takes the pointer's timer out first, each time it is called.
void removeInt(void (*proc)())
{
    pressNext();
    if (plainRemove)
        plainRemove(proc);
}

void restHere(unsigned int ms, void (*callback)())
{
    if (ms == 200 && pressed) {
        setButton(0);
        pressed = false;
    }
    if (plainRest)
        plainRest(ms, callback);
}

// The fades count retraces once a timer is in; with no display, each
// palette change stands for one.
void (*plainSetPalette)(const RGB *, int, int, int);
void setPaletteRange(const RGB *p, int from, int to, int vsync)
{
    if (plainSetPalette)
        plainSetPalette(p, from, to, vsync);
    retrace_count++;
}

// A mouse that is always there and never moves by itself. While a click is
// held, position_mouse() leaves it where it was pressed.
int msInit() { return 3; }
void msExit() {}
void msPosition(int x, int y)
{
    if (pressed)
        return;
    _mouse_x = x;
    _mouse_y = y;
}
MOUSE_DRIVER fuzzMouse = {AL_ID('Q', 'B', 'M', 'S'), "fuzz", "fuzz", "fuzz", msInit, msExit,
                          nullptr, nullptr, msPosition, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr};
_DRIVER_INFO mice[] = {{AL_ID('Q', 'B', 'M', 'S'), &fuzzMouse, TRUE}, {0, nullptr, 0}};

// Bitmaps made behind a guard page: the mapping each one's pixels lie in.
struct Mapping {
    void *at;
    size_t size;
};
std::unordered_map<BITMAP *, Mapping> guarded;
SYSTEM_DRIVER guardedSystem;

BITMAP *createGuarded(int depth, int width, int height)
{
    GFX_VTABLE *vtable = _get_vtable(depth);
    if (!vtable)
        return nullptr;
    // As the library counts the bytes: in an int, which wraps.
    int bytes = static_cast<int>(static_cast<unsigned>(width) * static_cast<unsigned>(height) *
                                     static_cast<unsigned>(BYTES_PER_PIXEL(depth)) +
                                 (depth == 24 ? 1u : 0u));
    if (bytes < 0)
        return nullptr;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t body = (static_cast<size_t>(bytes) + page - 1) / page * page;
    void *at = mmap(nullptr, body + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    mprotect(static_cast<char *>(at) + body, page, PROT_NONE);
    int pointers = height > 2 ? height : 2;
    BITMAP *b = static_cast<BITMAP *>(std::calloc(1, sizeof(BITMAP) + sizeof(char *) * static_cast<size_t>(pointers)));
    b->dat = static_cast<char *>(at) + body - static_cast<size_t>(bytes);
    b->w = b->cr = width;
    b->h = b->cb = height;
    b->clip = TRUE;
    b->vtable = vtable;
    b->write_bank = b->read_bank = reinterpret_cast<void *>(_stub_bank_switch);
    for (int y = 0; y < height; y++)
        b->line[y] = static_cast<unsigned char *>(b->dat) + static_cast<size_t>(y) * static_cast<size_t>(width) *
                                                               static_cast<size_t>(BYTES_PER_PIXEL(depth));
    guarded[b] = {at, body + page};
    return b;
}

int destroyGuarded(BITMAP *b)
{
    auto it = guarded.find(b);
    if (it == guarded.end())
        return 0;
    munmap(it->second.at, it->second.size);
    guarded.erase(it);
    std::free(b);
    return 1;
}

}  // namespace

}  // namespace qbfuzz

// The game's waits for the player sleep 2 ms between two looks at the input.
// Here the scripted keys and clicks are there at the next look, so a wait
// returns at once, as rest() does; the fuzzer's own one-second sleeps go
// through the C library's internal call and still sleep.
extern "C" int nanosleep(const struct timespec *, struct timespec *) { return 0; }

namespace qbfuzz {

void startInScratchDir()
{
    qbtest::headlessKeyboard();
    hooked = *timer_driver;
    plainRemove = hooked.remove_int;
    plainRest = hooked.rest;
    hooked.remove_int = removeInt;
    hooked.rest = restHere;
    timer_driver = &hooked;
    plainSetPalette = system_driver->set_palette_range;
    system_driver->set_palette_range = setPaletteRange;
    system_driver->mouse_drivers = [] { return mice; };
    if (install_mouse() < 0)
        fault("no mouse");
    set_mouse_sprite(nullptr);  // the pointer a display would have given it

    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/qbfuzzXXXXXX";
    if (!mkdtemp(&dir[0]) || chdir(dir.c_str()) != 0)
        fault("no scratch directory");
    scratch = dir;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    });
}

void guardBitmaps()
{
    guardedSystem = *system_driver;
    guardedSystem.create_bitmap = createGuarded;
    guardedSystem.destroy_bitmap = destroyGuarded;
    system_driver = &guardedSystem;
}

void writeInput(const char *name, const uint8_t *data, size_t size)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        fault("cannot write the input file");
    if (size && write(fd, data, size) != static_cast<ssize_t>(size))
        fault("cannot write the input file");
    close(fd);
}

std::vector<uint8_t> readFile(const char *name)
{
    std::vector<uint8_t> bytes;
    int fd = open(name, O_RDONLY);
    if (fd < 0)
        return bytes;
    uint8_t buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    close(fd);
    return bytes;
}

void scriptClicks(const std::vector<Point> &list)
{
    clicks.assign(list.begin(), list.end());
    pressed = false;
    setButton(0);
}

std::size_t clicksLeft() { return clicks.size() + (pressed ? 1 : 0); }

void fault(const char *what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

}  // namespace qbfuzz
