/* What a PipeWire sink plays, recorded from its monitor with the time the
 * sink's graph gave each cycle. Written to standard output: for each cycle
 * of the graph, a header (the cycle's start on CLOCK_MONOTONIC in
 * nanoseconds, as a little-endian 64-bit number, then the frames that
 * follow as a 32-bit number and four zero bytes), then those frames, 48 kHz,
 * two channels of 16-bit signed samples.
 *
 * A recorder that notes when its reads come in puts every frame as late as
 * the read that brought it (pw-record hands over 1024 frames a read, so up
 * to 21 ms late); the graph's own clock puts each frame in its cycle.
 *
 *   sinkrecord SINK
 */
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/node/io.h>

#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static struct pw_main_loop *loop;
static struct pw_stream *stream;
static struct spa_io_position *position;

static int writeAll(const void *data, size_t size)
{
    const char *p = data;
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        p += n;
        size -= (size_t)n;
    }
    return 0;
}

static void onIoChanged(void *data, uint32_t id, void *area, uint32_t size)
{
    (void)data;
    (void)size;
    if (id == SPA_IO_Position)
        position = area;
}

static void onProcess(void *data)
{
    (void)data;
    struct pw_buffer *b = pw_stream_dequeue_buffer(stream);
    if (!b)
        return;
    struct spa_data *d = &b->buffer->datas[0];
    if (d->data && d->chunk) {
        uint32_t offset = d->chunk->offset % d->maxsize;
        uint32_t size = d->chunk->size;
        if (offset + size > d->maxsize)
            size = d->maxsize - offset;
        unsigned char header[16] = {0};
        uint64_t at = 0;
        if (position) {
            at = position->clock.nsec;
        } else {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            at = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
        }
        uint32_t frames = size / 4;
        for (int i = 0; i < 8; i++)
            header[i] = (unsigned char)(at >> (8 * i));
        for (int i = 0; i < 4; i++)
            header[8 + i] = (unsigned char)(frames >> (8 * i));
        if (writeAll(header, sizeof header) < 0 ||
            writeAll((const char *)d->data + offset, (size_t)frames * 4) < 0)
            pw_main_loop_quit(loop);
    }
    pw_stream_queue_buffer(stream, b);
}

static const struct pw_stream_events events = {
    PW_VERSION_STREAM_EVENTS,
    .io_changed = onIoChanged,
    .process = onProcess,
};

static void onSignal(void *data, int sig)
{
    (void)data;
    (void)sig;
    pw_main_loop_quit(loop);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: sinkrecord SINK\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    pw_init(&argc, &argv);
    loop = pw_main_loop_new(NULL);
    pw_loop_add_signal(pw_main_loop_get_loop(loop), SIGINT, onSignal, NULL);
    pw_loop_add_signal(pw_main_loop_get_loop(loop), SIGTERM, onSignal, NULL);
    /* The graph's usual period (1024 frames), so that it is the player's
     * stream that sets how often the graph runs. */
    struct pw_properties *props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE, "Music",
        PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT, argv[1], PW_KEY_NODE_LATENCY, "1024/48000", NULL);
    stream = pw_stream_new_simple(pw_main_loop_get_loop(loop), "quorbil-sinkrecord", props, &events, NULL);
    uint8_t buffer[1024];
    struct spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const struct spa_pod *params[1];
    params[0] = spa_format_audio_raw_build(
        &builder, SPA_PARAM_EnumFormat,
        &SPA_AUDIO_INFO_RAW_INIT(.format = SPA_AUDIO_FORMAT_S16_LE, .channels = 2, .rate = 48000));
    if (pw_stream_connect(stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                          PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS,
                          params, 1) < 0) {
        fprintf(stderr, "sinkrecord: cannot connect to %s\n", argv[1]);
        return 1;
    }
    pw_main_loop_run(loop);
    pw_stream_destroy(stream);
    pw_main_loop_destroy(loop);
    pw_deinit();
    return 0;
}
