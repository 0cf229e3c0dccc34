#!/bin/sh
# A sound server of a desktop's kind, for the game's tests and benchmarks:
# PipeWire, its session manager WirePlumber and its PulseAudio server
# pipewire-pulse, on a bus of their own, with a null sink "quorbil-sink"
# (its monitor can be recorded). Everything lives under the directory
# given: the runtime directory (sockets), the home and the configuration.
# Nothing of the machine's own sound set-up or of a desktop user's is used.
#   pipewire_session.sh DIR
# It runs until it is stopped; stop its process group to end all of it.
set -eu
dir=$1
export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config"
export XDG_STATE_HOME="$dir/state" XDG_DATA_HOME="$dir/data"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_STATE_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/quorbil-sink.conf" <<'CONF'
context.objects = [
    {   factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "quorbil-sink"
            node.description = "Quorbil test sink"
            media.class      = "Audio/Sink"
            audio.position   = [ FL FR ]
            monitor.channel-volumes = true
            object.linger    = true
            priority.session = 2000
            priority.driver  = 2000
        }
    }
]
CONF
# As a desktop's service manager does, the daemons are started again when
# PipeWire ends (the others with it), except while the file "held" is in
# DIR: a test ends PipeWire, waits, and takes the file away. PipeWire's
# process id is in DIR/pipewire.pid.
export QB_SESSION_DIR="$dir"
exec dbus-run-session -- sh -c '
    while :; do
        rm -f "$XDG_RUNTIME_DIR/pipewire-0" "$XDG_RUNTIME_DIR/pipewire-0.lock" \
              "$XDG_RUNTIME_DIR/pipewire-0-manager" "$XDG_RUNTIME_DIR/pipewire-0-manager.lock"
        pipewire &
        pw=$!
        # The others connect to its socket: start them once it is there.
        n=0
        while [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do
            n=$((n + 1)); [ $n -le 3000 ] || { echo "pipewire did not start" >&2; exit 1; }
            sleep 0.01
        done
        wireplumber &
        wp=$!
        pipewire-pulse &
        pp=$!
        echo $pw > "$QB_SESSION_DIR/pipewire.pid"
        wait $pw
        kill $wp $pp 2>/dev/null
        wait $wp $pp
        while [ -e "$QB_SESSION_DIR/held" ]; do sleep 0.01; done
    done'
