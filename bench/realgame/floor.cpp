// The bare floor of one drop-loop pass on the real display: 400 bevelled
// boxes drawn into a 640x480 memory bitmap with plain Allegro calls, then
// one copy of the whole bitmap to the screen, over and over for a number of
// seconds.  The display is opened the way the game opens it (256 colours,
// full screen first, else a window), so the copy pays the same conversion.
//
//   realgame_floor [SECONDS [REST_MS]]      (default 5 s, no rest; needs DISPLAY)
//   realgame_floor asleep SECONDS
//
// With REST_MS each pass is followed by rest(REST_MS), as a pass of the
// game is while Down is held (50 ms); the figures leave the rest out.
//
// "asleep" is the floor of a wait: Allegro set up as the game sets it up
// (keyboard, timer, mouse, joystick, the 640x480 256-colour display, a
// 100 Hz tick callback, digital sound), then one rest() for SECONDS; the
// processor time of all its threads over that rest.
//
// Prints one line of key=value figures for measure.py, the driver's name
// (which may hold spaces) last.
#include <allegro.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

long long now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double cpuSeconds()
{
    rusage r;
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec +
           (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The faces of the game's squares, mixed over the field.
const int faces[6] = {83, 198, 96, 23, 190, 167};

// The field of bevelled boxes, as the game's button() draws each square,
// spelled out in library calls: this is the floor the game is held to.
void boxes(BITMAP *b)
{
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++) {
            int xs = 41 + 20 * i, ys = 41 + 20 * j, xe = xs + 19, ye = ys + 19;
            int face = faces[(i * 7 + j * 3) % 6], light = face + 6, dark = face - 6;
            rect(b, xs, ys, xe, ye, 0);
            rectfill(b, xs + 3, ys + 3, xe - 3, ye - 3, face);
            hline(b, xs + 1, ys + 1, xe - 1, light);
            hline(b, xs + 1, ys + 2, xe - 2, light);
            vline(b, xs + 1, ys + 2, ye - 1, light);
            vline(b, xs + 2, ys + 2, ye - 2, light);
            hline(b, xs + 2, ye - 2, xe - 1, dark);
            hline(b, xs + 1, ye - 1, xe - 1, dark);
            vline(b, xe - 2, ys + 2, ye - 2, dark);
            vline(b, xe - 1, ys + 1, ye - 2, dark);
        }
}

volatile int ticks;
void tick() { ticks = ticks + 1; }
END_OF_FUNCTION(tick)

int asleep(double seconds)
{
    if (allegro_init() != 0)
        return 2;
    install_keyboard();
    install_timer();
    if (install_mouse() < 0) {
        std::fprintf(stderr, "realgame_floor: no mouse\n");
        return 2;
    }
    install_joystick(JOY_TYPE_AUTODETECT);
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0 &&
        set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) {
        std::fprintf(stderr, "realgame_floor: no 640x480 display: %s\n", allegro_error);
        return 2;
    }
    LOCK_VARIABLE(ticks);
    LOCK_FUNCTION(tick);
    install_int_ex(tick, BPS_TO_TIMER(100));
    int sound = install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL);
    set_palette(default_palette);
    clear_to_color(screen, 72);

    double cpu0 = cpuSeconds();
    long long t0 = now();
    rest((unsigned)(seconds * 1000));
    double cpu = cpuSeconds() - cpu0;
    double wall = (now() - t0) / 1e9;
    std::printf("asleep_seconds=%.3f cpu_s=%.3f ticks=%d sound=%s driver=%s\n", wall, cpu, ticks,
                sound == 0 && digi_card != DIGI_NONE ? "yes" : "no", gfx_driver->name);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::string(argv[1]) == "asleep")
        return asleep(std::atof(argv[2]));
    double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    int restMs = argc > 2 ? std::atoi(argv[2]) : 0;
    if (allegro_init() != 0)
        return 2;
    install_timer();
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0 &&
        set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) {
        std::fprintf(stderr, "realgame_floor: no 640x480 display: %s\n", allegro_error);
        return 2;
    }
    set_palette(default_palette);
    BITMAP *back = create_bitmap(640, 480);
    clear_to_color(back, 72);

    std::vector<long long> pass, draw, copy;
    pass.reserve(1 << 16);
    double cpu0 = cpuSeconds();
    long long start = now(), end = start + (long long)(seconds * 1e9), t = start;
    while (t < end) {
        long long t0 = now();
        boxes(back);
        long long t1 = now();
        blit(back, screen, 0, 0, 0, 0, 640, 480);
        t = now();
        draw.push_back(t1 - t0);
        copy.push_back(t - t1);
        pass.push_back(t - t0);
        if (restMs > 0) {
            rest(restMs);
            t = now();
        }
    }
    double cpu = cpuSeconds() - cpu0;  // with REST_MS: what the rests cost too
    double wall = (t - start) / 1e9;

    auto mean = [](const std::vector<long long> &v) {
        long long s = 0;
        for (long long x : v)
            s += x;
        return v.empty() ? 0.0 : s / 1e3 / v.size();
    };
    std::vector<long long> sorted = pass;
    std::sort(sorted.begin(), sorted.end());
    std::printf("passes=%zu seconds=%.3f passes_per_s=%.1f pass_us_mean=%.1f "
                "pass_us_median=%.1f pass_us_min=%.1f pass_us_max=%.1f draw_us_mean=%.1f "
                "blit_us_mean=%.1f cpu_s=%.3f driver=%s\n",
                pass.size(), wall, pass.size() / wall, mean(pass),
                sorted[sorted.size() / 2] / 1e3, sorted.front() / 1e3, sorted.back() / 1e3,
                mean(draw), mean(copy), cpu, gfx_driver->name);
    destroy_bitmap(back);
    return 0;
}
END_OF_MAIN()
