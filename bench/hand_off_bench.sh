#!/usr/bin/env bash
# A later start handing files to the running player, beside Audacious doing the same with
# `audacious -e`, under one Xvfb and one private session bus, in alternated rounds:
#   1 file           the wall time of the later start with a 3-minute, 2.9 MB file (ours
#                    plays it as well); goal: at most 1 x `audacious -e`;
#   10,000 / 50,000  the time until the running player's list holds them all. Ours ends
#                    once the player has taken every file and started the first; `audacious -e`
#                    returns at once, so Audacious's playlist length is polled with audtool.
#   first start      a start with 10,000 files and no player running, until the list holds them
#                    all: ours until a later start's file is taken (the list is complete then),
#                    Audacious's until audtool counts them.
#   M3U8             a 50,000-entry M3U8 (#EXTINF titles, absolute paths) handed to the running
#                    player, and a first start with it, each until the list holds every entry.
# The lists' goal is 1.2 x Audacious. Memory: each player's resident size once its list is
# full and it has gone quiet (the tags of the list read), against Audacious's; goal 1.1 x.
# Each round starts both players afresh with empty lists and has each take one file first, as a
# player that has been in use (not measured). A list of n files comes from a folder of n files.
# Prints RATIO lines (ours / Audacious, median with min and max over the rounds).
#   bench/hand_off_bench.sh [BUILD_DIR] [ROUNDS]     (defaults: $VARLO_BUILD_DIR or build, 5)
# VARLO_PLAYER names another player (launcher) to measure; VARLO_HAND_OFF_COUNTS the list
# sizes (default "10000 50000"); VARLO_FIRST_START_COUNTS those of the first start ("10000");
# VARLO_M3U8_COUNTS the M3U8s' ("50000").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-${VARLO_BUILD_DIR:-$root/build}}")"
rounds="${2:-5}"
counts="${VARLO_HAND_OFF_COUNTS-10000 50000}"
first_counts="${VARLO_FIRST_START_COUNTS-10000}"
m3u8_counts="${VARLO_M3U8_COUNTS-50000}"
player="$(realpath "${VARLO_PLAYER:-$build/src/shell/varlo-player}")"
[ -x "$player" ] || { echo "missing $player: build first" >&2; exit 1; }
for tool in Xvfb audacious audtool dbus-run-session lame python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup bench installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Three minutes of real silence (no track ends and moves the list on while a round runs), and
# for each list size a folder of as many names of it.
mkdir -p "$work/music"
head -c $((176400 * 180)) /dev/zero |
  lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s - "$work/music/one.mp3" 2>/dev/null
cp "$work/music/one.mp3" "$work/music/warm-up.mp3"
python3 - "$work/music" "$m3u8_counts" $counts $first_counts $m3u8_counts <<'EOF'
import os, sys
folder, playlists = sys.argv[1], set(map(int, sys.argv[2].split()))
for count in set(map(int, sys.argv[3:])):
    os.makedirs(os.path.join(folder, str(count)))
    for i in range(1, count + 1):
        os.link(os.path.join(folder, "one.mp3"), os.path.join(folder, str(count), "%05d.mp3" % i))
    if count in playlists:
        # As a player or a tagger saves one: a title and a length for each entry.
        with open(os.path.join(folder, "list-%d.m3u8" % count), "w", encoding="utf-8") as out:
            out.write("#EXTM3U\n")
            for i in range(1, count + 1):
                out.write("#EXTINF:180,Artist %d - Song %d\n%s\n"
                          % (i % 97, i, os.path.join(folder, str(count), "%05d.mp3" % i)))
EOF

rounds_body() {
  set -euo pipefail
  [ -z "${VARLO_BENCH_TRACE:-}" ] || set -x
  local work="$1" rounds="$2" player="$3" counts="$4" first_counts="$5" m3u8_counts="$6"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/config"
  export XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/data"
  export XDG_STATE_HOME="$work/home/state" SDL_AUDIODRIVER=dummy
  export https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy=
  unset QT_QPA_PLATFORM
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  local ours="" theirs="" t warmup="$work/music/warm-up.mp3" bench=hand_off_bench
  source "$common"
  # The resident size (kB) of a process once it has gone quiet: less than 20 ms of processor
  # time in half a second (its list's tags read), or after a minute.
  quietRss() {
    local pid="$1" before after i
    for i in $(seq 1 120); do
      before="$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)"
      sleep 0.5
      after="$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)"
      [ $((after - before)) -lt 2 ] && break
    done
    awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0
  }
  cd "$work/music"
  local r n s e
  for ((r = 1; r <= rounds; r++)); do
    startOurs
    s="$(now)"
    "$player" one.mp3 >/dev/null 2>&1
    e="$(now)"
    echo "ours 1 $(echo "$e - $s" | bc)"
    startTheirs
    s="$(now)"
    timeout 60 audacious -e one.mp3 >/dev/null 2>&1 ||
      { echo "hand_off_bench: audacious -e did not hand over one file within 60 s" >&2; exit 1; }
    e="$(now)"
    echo "theirs 1 $(echo "$e - $s" | bc)"
    for n in $counts; do
      local files=()
      mapfile -t files < <(seq -f "$n/%05g.mp3" 1 "$n")
      startOurs
      t="$(handToOurs "$n files" "${files[@]}")"
      echo "ours $n $t"
      startTheirs
      t="$(handToTheirs "$n" "${files[@]}")"
      echo "theirs $n $t"
    done
    for n in $first_counts; do
      local files=()
      mapfile -t files < <(seq -f "$n/%05g.mp3" 1 "$n")
      # A first start is timed with the other player gone: one still reading an earlier
      # list's tags would take the machine from it.
      stop "$theirs"
      theirs=""
      s="$(now)"
      launchOurs "${files[@]}"
      "$player" one.mp3 >/dev/null 2>&1
      e="$(now)"
      echo "ours first$n $(echo "$e - $s" | bc)"
      echo "memory ours first$n $(quietRss "$ours")"
      stop "$ours"
      ours=""
      # Nothing kept from the round before, which a start would show before taking the files.
      rm -rf "$XDG_CONFIG_HOME/audacious/playlists" "$XDG_CONFIG_HOME/audacious/playlist-state"
      s="$(now)"
      launchTheirs "${files[@]}"
      e="$(now)"
      echo "theirs first$n $(echo "$e - $s" | bc)"
      echo "memory theirs first$n $(quietRss "$theirs")"
    done
    for n in $m3u8_counts; do
      local list="$work/music/list-$n.m3u8"
      startOurs
      t="$(handToOurs "1 file" "$list")"
      echo "ours m3u8-$n $t"
      echo "memory ours m3u8-$n $(quietRss "$ours")"
      startTheirs
      t="$(handToTheirs "$n" "$list")"
      echo "theirs m3u8-$n $t"
      echo "memory theirs m3u8-$n $(quietRss "$theirs")"
      stop "$theirs"
      theirs=""
      s="$(now)"
      launchOurs "$list"
      "$player" one.mp3 >/dev/null 2>&1
      e="$(now)"
      echo "ours firstm3u8-$n $(echo "$e - $s" | bc)"
      echo "memory ours firstm3u8-$n $(quietRss "$ours")"
      stop "$ours"
      ours=""
      rm -rf "$XDG_CONFIG_HOME/audacious/playlists" "$XDG_CONFIG_HOME/audacious/playlist-state"
      s="$(now)"
      expect="$n" launchTheirs "$list"
      e="$(now)"
      echo "theirs firstm3u8-$n $(echo "$e - $s" | bc)"
      echo "memory theirs firstm3u8-$n $(quietRss "$theirs")"
    done
  done
  stop "$ours"
  stop "$theirs"
}

results="$work/results"
mkfifo "$work/displayfd"
Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
read -r display <"$work/displayfd"
DISPLAY=":$display" common="$root/bench/hand_off_common" dbus-run-session -- \
  bash -c "$(declare -f rounds_body); rounds_body \"\$@\"" rounds_body "$work" "$rounds" "$player" "$counts" "$first_counts" "$m3u8_counts" >"$results"

# One ratio per round (ours / theirs), then their median, min and max.
python3 - "$results" "$counts" "$first_counts" "$m3u8_counts" <<'EOF2'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
status = 0
handed, first, m3u8 = (a.split() for a in sys.argv[2:5])
cases = ([("1", 1.0, "later start with 1 file, wall (audacious -e)")]
         + [(c, 1.0, "%s files handed over, until all listed" % format(int(c), ",")) for c in handed]
         + [("first" + c, 1.2, "first start with %s files, until all listed" % format(int(c), ","))
            for c in first]
         + [("m3u8-" + c, 1.2, "%s-entry M3U8 handed over, until all listed" % format(int(c), ","))
            for c in m3u8]
         + [("firstm3u8-" + c, 1.2, "first start with a %s-entry M3U8, until all listed"
             % format(int(c), ",")) for c in m3u8])
def ratio(what, ours, theirs, goal, unit):
    global status
    ratios = [o / t for o, t in zip(ours, theirs) if t > 0]
    if not ratios:
        print("no rounds for", what); status = 1; return
    med = statistics.median(ratios)
    print("RATIO %-52s %.2f x Audacious  (min %.2f, max %.2f; goal <= %g: %s)"
          % (what, med, min(ratios), max(ratios), goal, "met" if med <= goal else "missed"))
    if med > goal:
        status = 1
for n, goal, what in cases:
    ours = [float(r[2]) for r in rows if r[0] == "ours" and r[1] == n]
    theirs = [float(r[2]) for r in rows if r[0] == "theirs" and r[1] == n]
    if ours and theirs:
        print("%s: median %.3f s (min %.3f, max %.3f), Audacious %.3f s (min %.3f, max %.3f); %d rounds"
              % (what, statistics.median(ours), min(ours), max(ours), statistics.median(theirs),
                 min(theirs), max(theirs), len(ours)))
    ratio(what, ours, theirs, goal, "s")
    mine = [float(r[3]) for r in rows if r[:2] == ["memory", "ours"] and r[2] == n]
    peer = [float(r[3]) for r in rows if r[:2] == ["memory", "theirs"] and r[2] == n]
    if mine and peer:
        print("  resident once quiet: median %.0f MB, Audacious %.0f MB"
              % (statistics.median(mine) / 1024, statistics.median(peer) / 1024))
        ratio("memory, " + what.split(", until")[0], mine, peer, 1.1, "kB")
sys.exit(status)
EOF2
