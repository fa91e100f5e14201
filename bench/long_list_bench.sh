#!/usr/bin/env bash
# The track list with a collection of 50,000 tagged MP3 files (bench/list_files makes it):
#  - the tags read for the list on 1 thread against 2 (goal: at least 1.6 x faster on 2);
#  - in the player window under Xvfb, playing a song whose lyrics roll: the roll's largest
#    frame gap while the 50,000 tags are read (goal: 50 ms); opening the drop-down and "Jump
#    to track" (100 ms); each keystroke of a search (30 ms); removing 1,000 chosen entries
#    (100 ms);
#  - the list's memory an entry, tags read and both lists open (goal: 1 KiB);
#  - the folder handed to the running player (`varlo-player DIR`) against `audacious -e DIR`,
#    in alternated rounds, each until its list holds every file (goal: 1 x Audacious).
# Prints RATIO lines with the median and the least and greatest value over the rounds.
#   bench/long_list_bench.sh [BUILD_DIR] [ROUNDS]    (defaults: $VARLO_BUILD_DIR or build, 3)
# VARLO_LIST_FOLDER names a collection made before (by make_list_folder) to use instead of
# making one; VARLO_LIST_COUNT the number of files to make (50000); VARLO_LIST_PARTS the parts
# to run ("reading window memory folder").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-${VARLO_BUILD_DIR:-$root/build}}")"
rounds="${2:-3}"
count="${VARLO_LIST_COUNT:-50000}"
parts="${VARLO_LIST_PARTS:-reading window memory folder}"
player="$(realpath "${VARLO_PLAYER:-$build/src/shell/varlo-player}")"
timings="$build/bench/long-list-timings"
for p in "$player" "$timings"; do
  [ -x "$p" ] || { echo "missing $p: build first" >&2; exit 1; }
done
for tool in Xvfb audacious audtool dbus-run-session lame python3 bc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup bench installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
folder="${VARLO_LIST_FOLDER:-}"
if [ -z "$folder" ]; then
  # shellcheck source=bench/list_files
  . "$root/bench/list_files"
  folder="$work/collection"
  echo "making $count tagged files..."
  make_list_folder "$folder" "$count" 38
fi
files="$(find "$folder" -name '*.mp3' | wc -l)"
echo "collection: $files MP3 files in $(find "$folder" -type d | wc -l) folders, $(du -sh "$folder" | cut -f1)"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

# One X server for the parts with a window; a session bus comes from scripts/bench (or is
# started here).
mkfifo "$work/displayfd"
Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$work/displayfd"
export DISPLAY=":$display"
status=0
want() { [[ " $parts " == *" $1 "* ]]; }

if want reading; then
  echo "--- tags read for the list, 1 thread against 2"
  QT_QPA_PLATFORM=offscreen "$timings" reading "$folder" "$rounds" || status=1
fi
if want window; then
  echo "--- the window under Xvfb"
  QT_QPA_PLATFORM=xcb "$timings" window "$folder" "$rounds" || status=1
fi
if want memory; then
  echo "--- memory"
  QT_QPA_PLATFORM=xcb "$timings" memory "$folder" || status=1
fi

folder_rounds() {
  set -euo pipefail
  local work="$1" rounds="$2" player="$3" folder="$4" files="$5"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/config"
  export XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/data"
  export XDG_STATE_HOME="$work/home/state" SDL_AUDIODRIVER=dummy
  export https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy=
  unset QT_QPA_PLATFORM
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  local ours="" theirs="" r t warmup="$work/warm-up.mp3" bench=long_list_bench
  source "$common"
  head -c $((176400 * 180)) /dev/zero |
    lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s - "$warmup" 2>/dev/null
  ourRound() {
    startOurs
    t="$(handToOurs "1 file" "$folder")"
    echo "ours $r $t"
    stop "$ours"
    ours=""
  }
  theirRound() {
    startTheirs
    t="$(handToTheirs "$files" "$folder")"
    echo "theirs $r $t"
    stop "$theirs"
    theirs=""
  }
  for ((r = 1; r <= rounds; r++)); do
    if ((r % 2)); then ourRound; theirRound; else theirRound; ourRound; fi
  done
}

if want folder; then
  echo "--- a folder of $files files handed to the running player, beside audacious -e DIR"
  run=(env common="$root/bench/hand_off_common" bash -c "$(declare -f folder_rounds); folder_rounds \"\$@\"" folder_rounds
    "$work" "$rounds" "$player" "$folder" "$files")
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || run=(dbus-run-session -- "${run[@]}")
  "${run[@]}" >"$work/folder.txt" || status=1
  python3 - "$work/folder.txt" "$files" <<'EOF' || status=1
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
ours = {r[1]: float(r[2]) for r in rows if r[0] == "ours"}
theirs = {r[1]: float(r[2]) for r in rows if r[0] == "theirs"}
ratios = [ours[k] / theirs[k] for k in ours if k in theirs]
if not ratios:
    print("no rounds"); sys.exit(1)
o, t = sorted(ours.values()), sorted(theirs.values())
print("folder of %s files added: median %.2f s (min %.2f, max %.2f), Audacious %.2f s (min %.2f, max %.2f)"
      % (format(int(sys.argv[2]), ","), statistics.median(o), o[0], o[-1], statistics.median(t), t[0], t[-1]))
med = statistics.median(ratios)
print("RATIO %-52s %.2f x Audacious  (min %.2f, max %.2f; goal <= 1: %s)"
      % ("folder of %s files added, until all listed" % format(int(sys.argv[2]), ","), med,
         min(ratios), max(ratios), "met" if med <= 1 else "missed"))
sys.exit(0 if med <= 1 else 1)
EOF
fi
exit "$status"
