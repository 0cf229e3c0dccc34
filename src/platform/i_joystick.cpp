#include "platform/i_joystick.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace qb {

int joy_left = 0, joy_right = 0, joy_up = 0, joy_down = 0;
int joy_b1 = 0, joy_b2 = 0;

// A descriptor of our own on the first pad's device, beside the library's:
// it tells where the D-pad is, and its reads tell when the pad has gone.
// (The kernel gives every open descriptor its own copy of the events.)
static int padFd = -1;
static bool padGone = false;
// The library's stick that carries the D-pad, -1 when the pad has none.
static int hatStick = -1;

// The device the library's Linux driver opens for the first joystick.
static int openPad()
{
    const char *name = get_config_string("joystick", "joystick_device_0", nullptr);
    if (!name)
        name = get_config_string("joystick", "joystick_device", nullptr);
    if (name)
        return open(name, O_RDONLY | O_NONBLOCK);
    int fd = open("/dev/input/js0", O_RDONLY | O_NONBLOCK);
    return fd >= 0 ? fd : open("/dev/js0", O_RDONLY | O_NONBLOCK);
}

// The kernel names each of the pad's axes; the D-pad is the pair of hat
// axes. The library makes sticks of the axes in their order, two at a time,
// except that a lone last axis or the throttle axis of its configuration
// makes a stick by itself.
static int findHatStick(int fd)
{
    unsigned char axes = 0;
    uint8_t kind[ABS_CNT] = {};
    if (ioctl(fd, JSIOCGAXES, &axes) < 0 || ioctl(fd, JSIOCGAXMAP, kind) < 0)
        return -1;
    int count = axes < MAX_JOYSTICK_STICKS * MAX_JOYSTICK_AXIS ? axes : MAX_JOYSTICK_STICKS * MAX_JOYSTICK_AXIS;
    int throttle = get_config_int("joystick", "throttle_axis_0", -1);
    if (throttle == -1)
        throttle = get_config_int("joystick", "throttle_axis", -1);
    for (int s = 0, a = 0; s < MAX_JOYSTICK_STICKS && a < count; s++) {
        if (a == throttle || a == count - 1) {
            a++;
            continue;
        }
        if (kind[a] == ABS_HAT0X && kind[a + 1] == ABS_HAT0Y)
            return s < joy[0].num_sticks && joy[0].stick[s].num_axis == 2 ? s : -1;
        a += 2;
    }
    return -1;
}

// Reads what has come in on our descriptor; false once the device fails.
static bool padStillThere()
{
    js_event e[32];
    for (;;) {
        ssize_t got = read(padFd, e, sizeof e);
        if (got > 0)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

static void forgetPad()
{
    if (padFd >= 0)
        close(padFd);
    padFd = -1;
    hatStick = -1;
}

int initialise_joystick()
{
    remove_joystick();
    forgetPad();
    padGone = false;
    if (::install_joystick(JOY_TYPE_AUTODETECT) != 0 || num_joysticks == 0)
        return -1;
    padFd = openPad();
    if (padFd >= 0)
        hatStick = findHatStick(padFd);
    poll_joystick();
    return 0;
}

int poll_joystick()
{
    int result = -1;
    if (!padGone) {
        result = ::poll_joystick();
        if (padFd >= 0 && !padStillThere()) {
            // A pad pulled out sends no releases: what it held would stay
            // held for good.
            padGone = true;
            forgetPad();
        }
    }
    if (padGone) {
        joy_left = joy_right = joy_up = joy_down = joy_b1 = joy_b2 = 0;
        return -1;
    }
    const JOYSTICK_INFO &j = joy[0];
    const JOYSTICK_AXIS_INFO *x = j.stick[0].axis, *y = j.stick[0].axis + 1;
    const JOYSTICK_AXIS_INFO *hx = nullptr, *hy = nullptr;
    if (hatStick >= 0) {
        hx = j.stick[hatStick].axis;
        hy = j.stick[hatStick].axis + 1;
    }
    joy_left = x->d1 || (hx && hx->d1);
    joy_right = x->d2 || (hx && hx->d2);
    joy_up = y->d1 || (hy && hy->d1);
    joy_down = y->d2 || (hy && hy->d2);
    joy_b1 = j.button[0].b;
    joy_b2 = j.button[1].b;
    return result;
}

}  // namespace qb
