#!/usr/bin/env bash
# The waits a listener hears, beside Audacious, each player's sound going through SDL's
# `disk` driver into a pipe that this bench reads, under one Xvfb and one session bus of
# the bench's own, in alternated rounds:
#   first sound   from Next (a D-Bus call, MPRIS for ours, Audacious's own for it) while a
#                 silent track plays, to the first sample of the next track that is not
#                 zero: onto a 60-minute MP3 (57.6 MB) and onto a 3-minute one (2.9 MB).
#                 Goals: the 60-minute file at most 1.2 x the 3-minute one, and each at
#                 most 1.2 x Audacious. The same from a later start handing the file over
#                 (`varlo-player FILE`, `audacious FILE`).
#   200 Nexts     200 Next calls 0.2 s apart over a list of 201 60-minute tracks: within
#                 3 s of the last the last track must play, and the memory after them stay
#                 within 1.1 x the memory before.
# The MP3 files (a tone encoded by lame) are made once and kept in BUILD/bench-files.
#   bench/first_sound_bench.sh [BUILD_DIR] [ROUNDS]   (defaults: $VARLO_BUILD_DIR or build, 5)
# VARLO_PLAYER names another player launcher to measure; VARLO_PLAYER_BEFORE adds an older
# build's launcher to the same rounds (its program in ../lib/varlo-player beside it).
# Needs Xvfb, lame, audacious, dbus-run-session and python3 (scripts/setup bench).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-${VARLO_BUILD_DIR:-$root/build}}")"
rounds="${2:-5}"
player="$(realpath "${VARLO_PLAYER:-$build/src/shell/varlo-player}")"
before="${VARLO_PLAYER_BEFORE:+$(realpath "$VARLO_PLAYER_BEFORE")}"
[ -x "$player" ] || { echo "first_sound_bench: missing $player: build first" >&2; exit 1; }
for tool in Xvfb lame audacious audtool dbus-run-session dbus-send python3; do
  command -v "$tool" >/dev/null || { echo "first_sound_bench: $tool is missing (scripts/setup bench installs it)" >&2; exit 1; }
done

files="$build/bench-files"
mkdir -p "$files"
# A 440 Hz tone whose loudness swells, never a zero sample once it has begun; and silence.
make_mp3() {
  local out="$1" seconds="$2" kind="$3"
  [ -s "$out" ] && return 0
  python3 - "$seconds" "$kind" <<'EOF' | lame --quiet -r -s 44.1 --bitwidth 16 --signed \
    --little-endian -m j -b 128 - "$out.part" 2>/dev/null
import math, struct, sys
seconds, kind = int(sys.argv[1]), sys.argv[2]
rate = 44100
if kind == "silence":
    block = bytes(4 * rate)
else:
    frames = []
    for i in range(rate):
        v = int(6000 * math.sin(2 * math.pi * 440 * i / rate) * (0.6 + 0.4 * math.sin(i / 7000)))
        frames.append(struct.pack("<hh", v or 1, v or 1))
    block = b"".join(frames)
for _ in range(seconds):
    sys.stdout.buffer.write(block)
EOF
  mv "$out.part" "$out"
}
make_mp3 "$files/silence-3min.mp3" 180 silence
make_mp3 "$files/tone-3min.mp3" 180 tone
make_mp3 "$files/tone-60min.mp3" 3600 tone

work="$(mktemp -d)"
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/displayfd"
Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$work/displayfd"

subjects="player=$player"
[ -z "$before" ] || subjects="$subjects before=$before"
DISPLAY=":$display" dbus-run-session -- python3 "$root/bench/first_sound.py" \
  "$work" "$files" "$rounds" $subjects
