/* random() and srandom() for the real game under test, loaded with
 * LD_PRELOAD. QB_RANDOM holds scripts separated by ';', each a list of
 * numbers separated by ','. The n-th call of srandom starts script n (the
 * last one again for every call after), and random() returns its numbers
 * in turn, over and over. */
#include <stdlib.h>
#include <string.h>

#define MAX_NUMBERS 256

static long numbers[MAX_NUMBERS] = {0};
static int count = 1, next = 0, calls = 0;

void srandom(unsigned int seed)
{
    (void)seed;
    calls++;
    const char *s = getenv("QB_RANDOM");
    count = 0;
    next = 0;
    if (s) {
        /* Skip to script number calls, or the last one there is. */
        for (int n = 1; n < calls; n++) {
            const char *semi = strchr(s, ';');
            if (!semi)
                break;
            s = semi + 1;
        }
        while (*s && *s != ';' && count < MAX_NUMBERS) {
            char *end;
            long v = strtol(s, &end, 10);
            if (end == s)
                break;
            numbers[count++] = v;
            s = *end == ',' ? end + 1 : end;
        }
    }
    if (count == 0) {
        numbers[0] = 0;
        count = 1;
    }
}

long random(void)
{
    long r = numbers[next % count];
    next++;
    return r;
}
