#!/usr/bin/env bash
# Start-up as a user meets it on every start but the first (settings, catalogue and desktop
# registration exist, no file named), under Xvfb:
#  - time from start to the first mapped window, the player and Audacious (and a bare Qt
#    window for scale) in alternated rounds; the ratio player / Audacious per round, with its
#    median, min and max;
#  - the file-system calls (strace -f -e trace=%file) of such a warm start against a fresh one
#    (empty home), each counted until the window is up and its after-paint work is done.
#   bench/startup_bench.sh [BUILD_DIR] [ROUNDS]     (defaults: $VARLO_BUILD_DIR or build, 15)
# VARLO_PLAYER names another player binary to measure; VARLO_PLAYER_BEFORE adds an older
# build to the same rounds, so that a change is measured under the same load.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-${VARLO_BUILD_DIR:-$root/build}}")"
rounds="${2:-15}"
player="$(realpath "${VARLO_PLAYER:-$build/src/shell/varlo-player}")"
[ -x "$player" ] || { echo "missing $player" >&2; exit 1; }
for t in bench/first-window bench/bare-qt-window; do
  [ -x "$build/$t" ] || { echo "missing $build/$t: build the targets first" >&2; exit 1; }
done
for tool in xvfb-run audacious strace xdotool python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup bench installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"

rounds_body() {
  set -euo pipefail
  local build="$1" rounds="$2" work="$3" player="$4" before="$5"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
  export XDG_CACHE_HOME="$work/home/cache" XDG_STATE_HOME="$work/home/state"
  export XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy
  export https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy=
  unset QT_QPA_PLATFORM
  local first="$build/bench/first-window"
  local -a names=(varlo-player audacious bare-qt-window)
  local -A cmd=([varlo-player]="$player" [bare-qt-window]="$build/bench/bare-qt-window"
    [audacious]="$(command -v audacious)")
  if [ -n "$before" ]; then
    # A home of its own: each build registers itself under its own path.
    mkdir -p "$work/home-before"
    printf '#!/bin/sh\nexport HOME="%s" XDG_CONFIG_HOME="%s/config" XDG_DATA_HOME="%s/data"\nexport XDG_CACHE_HOME="%s/cache" XDG_STATE_HOME="%s/state"\nexec "%s" "$@"\n' \
      "$work/home-before" "$work/home-before" "$work/home-before" "$work/home-before" \
      "$work/home-before" "$before" >"$work/before.sh"
    chmod +x "$work/before.sh"
    names+=(player-before)
    cmd[player-before]="$work/before.sh"
  fi

  # Runs one start in the home given, until its window is up and two seconds more (the
  # association and the media keys are set up after the first paint), under strace when a
  # file for its count is given.
  runOnce() {
    local home="$1" program="$2" out="${3:-}" runner=() pid="" i
    [ -z "$out" ] || runner=(strace -f -qq -c -e trace=%file -o "$out")
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
      XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" \
      "${runner[@]}" "$program" >/dev/null 2>&1 &
    local started=$!
    pid=$started
    if [ -n "$out" ]; then
      for i in $(seq 1 200); do
        pid="$(pgrep -P "$started" | head -1 || true)"
        [ -n "$pid" ] && break
        sleep 0.05
      done
    fi
    timeout 30 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1 || true
    sleep 2
    # A termination request that comes before the player handles it is asked again, then forced.
    # Under strace it goes to strace's children, so that a player the search above missed is
    # ended too; strace ends with it.
    signalPlayer() {
      if [ -n "$out" ]; then pkill "-$1" -P "$started" 2>/dev/null || true; else kill "-$1" "$pid" 2>/dev/null || true; fi
    }
    for i in $(seq 1 100); do
      kill -0 "$started" 2>/dev/null || break
      [ "$i" -eq 100 ] && signalPlayer KILL
      [ $((i % 20)) -eq 1 ] && signalPlayer TERM
      sleep 0.1
    done
    wait "$started" 2>/dev/null || true
  }
  # The file-system calls of one such start.
  fsCalls() {
    local out="$work/strace.$RANDOM"
    runOnce "$1" "$2" "$out"
    awk '$NF == "total" { print $(NF - 1) }' "$out"
  }
  local fresh warm homes
  homes="$(mktemp -d "$work/homes.XXXXXX")"
  fresh="$(fsCalls "$homes/fresh" "$player")"
  # The first starts write the catalogue, the settings and the association; not measured.
  runOnce "$HOME" "$player"
  runOnce "$HOME" "$player"
  "$first" 30 "${cmd[audacious]}" >/dev/null 2>&1 || true
  warm="$(fsCalls "$HOME" "$player")"
  echo "fs fresh $fresh"
  echo "fs warm $warm"
  if [ -n "$before" ]; then
    echo "fs before-fresh $(fsCalls "$homes/fresh-before" "$before")"
    runOnce "$work/home-before" "$before"
    runOnce "$work/home-before" "$before"
    echo "fs before-warm $(fsCalls "$work/home-before" "$before")"
  fi
  for ((i = 0; i < rounds; i++)); do
    for n in "${names[@]}"; do
      local ms
      if ms="$("$first" 30 "${cmd[$n]}" 2>/dev/null)"; then echo "$n $i $ms"; fi
      # Whatever a program leaves running (a second process of its own) goes before the next.
      sleep 0.2
    done
  done
}

results="$work/results.txt"
# xvfb-run -a can lose its display number to another server starting at the same moment.
for attempt in 1 2 3; do
  if xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f rounds_body); rounds_body \"\$@\"" \
    rounds_body "$build" "$rounds" "$work" "$player" "${VARLO_PLAYER_BEFORE:-}" >"$results"; then
    break
  fi
  [ "$attempt" -lt 3 ] || { echo "no run under Xvfb succeeded" >&2; exit 1; }
done

python3 - "$results" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
fs = {r[1]: int(r[2]) for r in rows if r[0] == "fs"}
times = {}
for r in rows:
    if r[0] != "fs":
        times.setdefault(r[0], {})[int(r[1])] = float(r[2])
for name, t in times.items():
    v = sorted(t.values())
    print("%-16s median %7.1f ms to the first window (min %.1f, max %.1f; %d runs)"
          % (name, statistics.median(v), v[0], v[-1], len(v)))
status = 0
def ratio(what, a, b, goal):
    global status
    pairs = [(times[a][i], times[b][i]) for i in times.get(a, {}) if i in times.get(b, {})]
    if not pairs:
        print("no rounds of", a, "and", b); status = 1; return
    r = [x / y for x, y in pairs]
    med = statistics.median(r)
    met = goal is None or med <= goal
    tail = "" if goal is None else "; goal <= %g: %s" % (goal, "met" if met else "missed")
    print("RATIO %-52s %.2f x %s  (min %.2f, max %.2f%s)" % (what, med, b, min(r), max(r), tail))
    if not met:
        status = 1
ratio("warm start to a mapped window", "varlo-player", "audacious", 1.1)
ratio("warm start to a mapped window", "varlo-player", "bare-qt-window", None)
if "player-before" in times:
    ratio("warm start to a mapped window", "varlo-player", "player-before", None)
if "before-fresh" in fs and "before-warm" in fs:
    print("file-system calls of the build before: fresh start %d, warm start %d"
          % (fs["before-fresh"], fs["before-warm"]))
if "fresh" in fs and "warm" in fs and fs["fresh"] > 0:
    r = fs["warm"] / fs["fresh"]
    print("file-system calls: fresh start %d, warm start %d" % (fs["fresh"], fs["warm"]))
    print("RATIO %-52s %.2f x fresh start  (min %.2f, max %.2f; goal <= 1.1: %s)"
          % ("file-system calls of a warm start", r, r, r, "met" if r <= 1.1 else "missed"))
    if r > 1.1:
        status = 1
else:
    print("file-system calls not counted"); status = 1
sys.exit(status)
EOF
