#!/usr/bin/env bash
# Time from start to the first window, under Xvfb: the player, a bare Qt window, and
# Audacious when it is installed, in alternated rounds; prints the medians and the ratios.
#   bench/startup_bench.sh [BUILD_DIR] [ROUNDS]     (defaults: build, 15)
# VARLO_PLAYER names another player binary to measure; VARLO_PLAYER_BEFORE adds an older
# build to the same rounds, so that a change is measured under the same load.
# The player starts as a user meets it on every start but the first: its catalogue and
# settings exist (a first start is made beforehand), no file is named.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
rounds="${2:-15}"
player="$(realpath "${VARLO_PLAYER:-$build/src/shell/varlo-player}")"
[ -x "$player" ] || { echo "missing $player" >&2; exit 1; }
for t in bench/first-window bench/bare-qt-window; do
  [ -x "$build/$t" ] || { echo "missing $build/$t: build the targets first" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"

rounds_body() {
  set -euo pipefail
  local build="$1" rounds="$2" work="$3" player="$4" before="$5"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
  export XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy
  unset QT_QPA_PLATFORM
  local first="$build/bench/first-window"
  local -a names=(varlo-player bare-qt-window)
  local -A cmd=([varlo-player]="$player" [bare-qt-window]="$build/bench/bare-qt-window")
  if [ -n "$before" ]; then
    names+=(player-before)
    cmd[player-before]="$before"
  fi
  if command -v audacious >/dev/null; then
    names+=(audacious)
    cmd[audacious]="$(command -v audacious)"
  fi
  # The first start writes the catalogue, the settings and the association; not measured.
  "$first" 30 "${cmd[varlo-player]}" >/dev/null
  "$first" 30 "${cmd[varlo-player]}" >/dev/null
  [ -z "$before" ] || "$first" 30 "$before" >/dev/null
  [ -z "${cmd[audacious]:-}" ] || "$first" 30 "${cmd[audacious]}" >/dev/null 2>&1 || true
  for ((i = 0; i < rounds; i++)); do
    for n in "${names[@]}"; do
      local ms
      if ms="$("$first" 30 "${cmd[$n]}" 2>/dev/null)"; then echo "$n $ms"; fi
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

median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "nan"; else if (NR%2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2]+a[NR/2+1])/2}'; }
declare -A med
for n in varlo-player player-before bare-qt-window audacious; do
  values="$(awk -v n="$n" '$1==n {print $2}' "$results")"
  [ -n "$values" ] || continue
  med[$n]="$(median <<<"$values")"
  printf '%-16s median %7.1f ms to the first window (%d runs)\n' "$n" "${med[$n]}" \
    "$(wc -l <<<"$values")"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "player / bare Qt window: $(ratio "${med[varlo-player]}" "${med[bare-qt-window]}")"
if [ -n "${med[player-before]:-}" ]; then
  echo "player / the build before: $(ratio "${med[varlo-player]}" "${med[player-before]}")"
  [ -z "${med[audacious]:-}" ] ||
    echo "the build before / Audacious: $(ratio "${med[player-before]}" "${med[audacious]}")"
fi
if [ -n "${med[audacious]:-}" ]; then
  echo "player / Audacious:      $(ratio "${med[varlo-player]}" "${med[audacious]}")  (goal: at most 1.10)"
else
  echo "Audacious is not installed (scripts/setup bench installs it): no ratio against it"
fi
