/*
 * Brings up the library, devices, display, timer, pictures, fonts and sounds, and fills the
 * globals that the screens use. Pictures and sounds are loaded by walking tables that pair a file
 * with the address of its global pointer. Trouble with the display, mouse, pictures, buffers or
 * data file prints a message and exits, while the joystick and sound card results are only
 * recorded in joyStick and soundCard.
 */
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>

#include "platform/i_files.h"
#include "platform/i_mouse.h"
#include "state/state.h"

namespace qb {

void inc_ynew()
{
    ynew = ynew + 1;
}
// Its address minus that of inc_ynew gives the number of code bytes to lock, so it must stay
// directly after that function.
void inc_ynew_end() {}

// The tables' types are the file's own (types cannot be static).
namespace {

struct picture {
    BITMAP **global;
    const char *file;
    const char *message;
};

const picture pictures[] = {
    {&darkBack, "qbackd.bmp", "Error reading qbackd.bmp file."},
    {&lightBack, "qback.bmp", "Error reading qback.bmp file."},
    {&paused, "qpause.bmp", "Error reading qpause.bmp file."},
    {&title, "qname.bmp", "Error reading qname.bmp file."},
    {&title2, "qsoft.bmp", "Error reading qsoft.bmp file."},
    {&playBox, "qplay.bmp", "Error reading qplay.bmp file."},
};

struct sound {
    SAMPLE **global;
    const char *file;
};

const sound sounds[] = {
    {&clear1, "qbclear1.wav"}, {&clear2, "qbclear2.wav"}, {&clear3, "qbclear3.wav"},
    {&clear4, "qbclear4.wav"}, {&clear5, "qbclear5.wav"}, {&pause1, "qbpause.wav"},
    {&start1, "qbstart.wav"},  {&gong1, "qbgong.wav"},    {&level1, "qblevel.wav"},
    {&spin, "qbspin.wav"},     {&shigh, "qbhigh.wav"},    {&click, "qbclick.wav"},
    {&drop, "qbdrop.wav"},
};

}  // namespace

[[noreturn]] static void giveUp(const char *what)
{
    if (allegro_error[0])
        std::printf("Quorbil v3.0 cannot start: %s (%s).\n", what, allegro_error);
    else
        std::printf("Quorbil v3.0 cannot start: %s.\n", what);
    std::exit(1);
}

int main()
{
    if (allegro_init() != 0)
        giveUp("no graphical display could be opened");
    install_keyboard();
    install_timer();

    rest(2000);

    mouseCheck = install_mouse();
    if (mouseCheck < 0) {
        std::printf("Sorry, Quorbil v3.0 requires a mouse!");
        std::exit(33);
    }

    joyStick = initialise_joystick();

    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0)
        giveUp("the 640x480 256-colour display could not be set");

    // An interrupt handler must not touch memory that is paged out, so counter and code are locked
    // before the timer starts.
    _go32_dpmi_lock_data((void *)&ynew, sizeof(ynew));
    _go32_dpmi_lock_code((void *)inc_ynew, (char *)inc_ynew_end - (char *)inc_ynew);
    // The interval is in timer ticks, 1193181 to the second: 1193181 / 11931 is about 100 calls a
    // second.
    install_int_ex(inc_ynew, 11931);

    for (const picture &p : pictures) {
        // Named in full: the palette argument brings the library's own
        // load_bitmap into the call as well.
        *p.global = qb::load_bitmap(p.file, the_palette);
        if (!*p.global) {
            std::printf("%s", p.message);
            std::exit(1);
        }
    }

    back = create_bitmap(640, 480);
    cleanBack = create_bitmap(640, 480);
    scoreBox = create_bitmap(145, 414);
    if (!back || !cleanBack || !scoreBox)
        giveUp("not enough memory for the screen buffers");

    datafile = load_datafile("qbdataf.dat");
    if (!datafile) {
        // Leaving graphics mode first lets the message appear on the text screen.
        allegro_exit();
        std::printf("Error loading qbdataf.dat!\n\n");
        std::exit(1);
    }

    for (const sound &s : sounds)
        *s.global = load_sample(s.file);

    // With the palette black, nothing drawn is visible until the first fade-in.
    set_pallete(black_pallete);
    text_mode(-1);

    getdate(&d);
    // The year leads, so a later day is a larger number; highScore takes the parts out again with
    // / and %.
    highDate = d.da_year * 10000 + d.da_mon * 100 + d.da_day;

    soundCard = install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL);
    set_volume(255, 0);

    return 0;
}

}  // namespace qb
