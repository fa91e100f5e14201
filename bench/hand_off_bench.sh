#!/usr/bin/env bash
# A second start handing 10,000 files to the running player, as a user who opens a whole
# collection from a file manager meets it: the player runs under Xvfb, a second process is
# started with 10,000 MP3 names and the time until it ends is taken (it ends once the player
# has taken every file and has started the first). Beside it, in the same rounds, the same
# second start with one file, which is the fixed cost of starting a process. Goal: 0.5 s.
#   bench/hand_off_bench.sh [BUILD_DIR] [ROUNDS]     (defaults: build, 5)
# VARLO_PLAYER names another player binary to measure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-${VARLO_BUILD_DIR:-$root/build}}")"
rounds="${2:-5}"
player="$(realpath "${VARLO_PLAYER:-$build/src/shell/varlo-player}")"
demo="$build/src/shell/demo/varlo-demo.mp3"
for f in "$player" "$demo"; do [ -e "$f" ] || { echo "missing $f: build first" >&2; exit 1; }; done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/setup installs it)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# 10,000 names of one real track, as links: the player opens the first one.
mkdir -p "$work/music"
for i in $(seq -w 1 10000); do ln "$demo" "$work/music/Track $i.mp3"; done
mkdir -p "$work/home/run" "$work/app"
chmod 700 "$work/home/run"
cp "$player" "$work/app/varlo-player"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/home/run" XDG_CONFIG_HOME="$work/home/config"
export XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/data" SDL_AUDIODRIVER=dummy
export https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy=
unset QT_QPA_PLATFORM

mkfifo "$work/displayfd"
Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$work/displayfd" >/dev/null 2>&1 &
pids+=($!)
read -r display <"$work/displayfd"
export DISPLAY=":$display"

now() { date +%s.%N; }
results="$work/results"
for ((r = 1; r <= rounds; r++)); do
  (cd "$work/app" && exec ./varlo-player >"$work/player.log" 2>&1) &
  running=$!
  pids+=("$running")
  # The running player takes hand-offs once its socket is there.
  for _ in $(seq 1 300); do
    [ -S "$XDG_RUNTIME_DIR/VarloPlayerWhichPlayesOnlyMP3Files" ] && break
    sleep 0.1
  done
  sleep 1
  cd "$work/music"
  s="$(now)"
  "$work/app/varlo-player" "Track 00001.mp3" >/dev/null 2>&1
  e="$(now)"
  echo "one $(echo "$e - $s" | bc)" >>"$results"
  s="$(now)"
  "$work/app/varlo-player" ./*.mp3 >"$work/second.log" 2>&1
  e="$(now)"
  echo "many $(echo "$e - $s" | bc)" >>"$results"
  grep -q 'handed it 10000 files' "$work/second.log" || { cat "$work/second.log" >&2; exit 1; }
  cd "$work"
  kill "$running"
  wait "$running" 2>/dev/null || true
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
one="$(awk '$1 == "one" { print $2 }' "$results" | median)"
many="$(awk '$1 == "many" { print $2 }' "$results" | median)"
printf 'second start with 1 file:       median %.3f s (%d rounds)\n' "$one" "$rounds"
printf 'second start with 10,000 files: median %.3f s\n' "$many"
awk -v m="$many" 'BEGIN { printf "RATIO %-52s %.2f x the 0.5 s goal (%s)\n", "hand-off of 10,000 files, wall time", m / 0.5, m <= 0.5 ? "met" : "missed"; exit !(m <= 0.5) }'
