#!/usr/bin/env bash
# Starts and stops a private PulseAudio server with virtual devices, for tests.
#
#   pulse-test-server.sh start DIR [DEVICES.pa]   prints the PULSE_SERVER value (unix:DIR/native)
#   pulse-test-server.sh stop DIR
#
# DIR is the server's own directory (created when missing); several servers can run side by side in
# different directories. DEVICES.pa holds extra server commands, e.g.
#   load-module module-null-source source_name=mic format=float32le rate=48000 channels=2 description="Studio Mic"
#   load-module module-pipe-source source_name=pipe file=DIR/pipe.fifo format=s16le rate=48000 channels=1 source_properties="device.description='Pipe In'"
#   load-module module-sine-source source_name=sine rate=48000 frequency=440
#   set-default-source mic
# (module-null-source takes its friendly name as description=, the others as source_properties=.)
# A device that fails to load fails the start. The server never autospawns, needs no systemd or D-Bus and runs as root too.
set -euo pipefail

usage() {
  echo "usage: $0 start DIR [DEVICES.pa] | stop DIR" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action="$1"
dir="$2"

server_pid() {
  [ -f "$dir/runtime/pid" ] && tr -d '[:space:]' <"$dir/runtime/pid"
}

# A zombie has stopped running; nobody may be left to reap it.
is_running() {
  local pid="$1"
  [ -r "/proc/$pid/stat" ] || return 1
  local state
  state="$(sed -E 's/^[0-9]+ \(.*\) (.).*/\1/' "/proc/$pid/stat")"
  [ "$state" != Z ]
}

case "$action" in
start)
  mkdir -p "$dir/home" "$dir/runtime" "$dir/state"
  chmod 700 "$dir/runtime"
  dir="$(cd "$dir" && pwd)"
  {
    echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native"
    if [ $# -ge 3 ]; then cat "$3"; fi
  } >"$dir/server.pa"
  env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" \
    PULSE_STATE_PATH="$dir/state" XDG_CONFIG_HOME="$dir/home/.config" \
    pulseaudio --daemonize=yes --system=no -n -F "$dir/server.pa" --exit-idle-time=-1 --realtime=no \
    --use-pid-file=yes --log-target="file:$dir/server.log" --log-level=notice
  for _ in $(seq 100); do
    if PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1; then
      # The server goes on without a module that fails to load; a test wants to know.
      if grep -E 'Failed to (load|open) module' "$dir/server.log" >&2; then
        "$0" stop "$dir"
        exit 1
      fi
      echo "unix:$dir/native"
      exit 0
    fi
    sleep 0.05
  done
  echo "the PulseAudio test server in $dir did not come up; see $dir/server.log" >&2
  exit 1
  ;;
stop)
  pid="$(server_pid || true)"
  [ -n "$pid" ] || exit 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    is_running "$pid" || exit 0
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
  ;;
*)
  usage
  ;;
esac
