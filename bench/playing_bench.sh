#!/usr/bin/env bash
# What playing costs beside Audacious: each plays the same 3-minute MP3 on an X server of its
# own (so the X server's CPU is the subject's), in a window of 1280 x 800, the player with its
# credits rolling (the track's details and 40 lines of English and Hebrew lyrics). In each
# round the subjects play at the same time, so that the machine's passing load falls on them
# alike, and the order of their starts alternates. After a warm-up, the CPU time (user +
# system, from /proc) of each subject and of its X server is read over a stretch with the
# pointer away from the window, then over one with the pointer on the window (the player then
# shows its bars); the memory (Rss, Pss) is read at the end of the first stretch.
#   VARLO_BUILD_DIR        build folder (default build)
#   VARLO_BENCH_SECONDS    measured seconds per stretch (default 60: over 20 s, a round of the
#                          same code swings by a third on a shared machine, over 60 s by a tenth)
#   VARLO_BENCH_WARMUP     seconds after the start that are not measured (default 5)
#   VARLO_BENCH_ROUNDS     rounds (default 5)
#   VARLO_BENCH_PLAYER     player launcher to measure, its program in ../lib/varlo-player
#                          (default the build's varlo-player)
#   VARLO_BENCH_BEFORE     an older player executable measured in the same rounds
# Needs Xvfb, lame, xdotool and Audacious (scripts/setup bench installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m -- "${VARLO_BUILD_DIR:-$root/build}")"
seconds="${VARLO_BENCH_SECONDS:-60}"
warmup="${VARLO_BENCH_WARMUP:-5}"
rounds="${VARLO_BENCH_ROUNDS:-5}"

for tool in Xvfb lame xdotool audacious; do
  command -v "$tool" >/dev/null || { echo "playing_bench: $tool is missing (scripts/setup bench installs it)" >&2; exit 1; }
done
for t in src/shell/varlo-player tools/make_demo/make-demo-track tools/make_demo/demo-melody \
  tools/make_demo/demo-picture tools/varlo_tag/varlo-tag; do
  [ -x "$build/$t" ] || { echo "playing_bench: missing $build/$t: build it first" >&2; exit 1; }
done
player="$(realpath -- "${VARLO_BENCH_PLAYER:-$build/src/shell/varlo-player}")"
before="${VARLO_BENCH_BEFORE:+$(realpath -- "$VARLO_BENCH_BEFORE")}"

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=bench/x_playing_common
source "$root/bench/x_playing_common"
make_bench_tracks "$build"
make_rolling_track "$build"
track="$rolling_track"

clk="$(getconf CLK_TCK)"

# The first visible window of process $1 on display $2, once it is mapped.
subject_window() {
  local i w
  for ((i = 0; i < 100; i++)); do
    w="$(DISPLAY="$2" xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)" || true
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# Each running subject's process, X server, display and window.
declare -A spid sxvfb sdisplay swindow

# Starts a subject on an X server of its own.
launch() {
  local subject="$1" home
  home="$(fresh_home "$subject")"
  start_xvfb
  local cmd=()
  case "$subject" in
    player | before)
      # The player keeps its settings beside itself: a copy of its own starts afresh.
      # Band pictures from the web are not part of this measure: their requests fail at once.
      # The launcher finds the program in lib/varlo-player beside its own folder, copied with
      # what lies beside it there (the web fetch helper).
      local launcher
      launcher="$([ "$subject" = before ] && echo "$before" || echo "$player")"
      mkdir -p "$home/app/bin" "$home/app/lib"
      cp "$launcher" "$home/app/bin/varlo-player"
      cp -r "$(dirname "$launcher")/../lib/varlo-player" "$home/app/lib/"
      cmd=(env https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy=
        "$home/app/bin/varlo-player" "$track")
      ;;
    audacious)
      prepare_audacious "$home" || { echo "playing_bench: Audacious wrote no plugin registry" >&2; exit 1; }
      cmd=(audacious "$track")
      ;;
  esac
  # The pointer starts in a corner no window covers.
  DISPLAY="$display" xdotool mousemove 1279 1023
  if ! DISPLAY="$display" xdotool getmouselocation | grep -q '^x:1279 y:1023 '; then
    echo "playing_bench: the pointer could not be moved away from the window" >&2
    exit 1
  fi
  (cd "$home" && exec env HOME="$home" XDG_RUNTIME_DIR="$home/run" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" DISPLAY="$display" \
    SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb "${cmd[@]}" >"$work/$subject.log" 2>&1) &
  spid[$subject]=$!
  pids+=("$!")
  sxvfb[$subject]="$xvfb"
  sdisplay[$subject]="$display"
}

stop_all() {
  local s
  for s in "$@"; do
    stop "${spid[$s]}"
    stop "${sxvfb[$s]}"
  done
}

# CPU of each subject and of its X server over one stretch, all measured at once; appends
# "subject% xserver%" of one core to the lines of $work/<subject>.result.
stretch() {
  local s
  declare -A t0 x0
  for s in "$@"; do
    t0[$s]="$(cpu_ticks "${spid[$s]}")"
    x0[$s]="$(cpu_ticks "${sxvfb[$s]}")"
  done
  sleep "$seconds"
  for s in "$@"; do
    awk -v a="$(($(cpu_ticks "${spid[$s]}") - t0[$s]))" -v x="$(($(cpu_ticks "${sxvfb[$s]}") - x0[$s]))" \
      -v s="$seconds" -v c="$clk" 'BEGIN { printf "%.2f %.2f ", 100 * a / c / s, 100 * x / c / s }' \
      >>"$work/$s.result"
  done
}

# One round: the subjects play at the same time, so that a load that comes and goes on the
# machine falls on them alike. Each gets "away-subject% away-x% over-subject% over-x% rss-kB
# pss-kB" in $work/<subject>.result. (Pss splits the pages of libraries the subjects share.)
measure_round() {
  local s
  for s in "$@"; do
    rm -f "$work/$s.result"
    launch "$s"
  done
  for s in "$@"; do
    swindow[$s]="$(subject_window "${spid[$s]}" "${sdisplay[$s]}")" || swindow[$s]=""
    [ -z "${swindow[$s]}" ] || DISPLAY="${sdisplay[$s]}" xdotool windowsize "${swindow[$s]}" 1280 800
  done
  sleep "$warmup"
  for s in "$@"; do
    if ! kill -0 "${spid[$s]}" 2>/dev/null || [ -z "${swindow[$s]}" ]; then
      echo "playing_bench: $s ended early or showed no window; its output:" >&2
      cat "$work/$s.log" >&2
      stop_all "$@"
      return 1
    fi
  done
  stretch "$@"
  for s in "$@"; do
    memory_kb "${spid[$s]}" >"$work/$s.memory"
    # Onto the middle of the window, where the credits roll.
    local geometry w h
    geometry="$(DISPLAY="${sdisplay[$s]}" xdotool getwindowgeometry --shell "${swindow[$s]}")"
    w="$(sed -n 's/^WIDTH=//p' <<<"$geometry")"
    h="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
    DISPLAY="${sdisplay[$s]}" xdotool mousemove --window "${swindow[$s]}" $((w / 2)) $((h / 2))
  done
  sleep 1
  stretch "$@"
  stop_all "$@"
  for s in "$@"; do cat "$work/$s.memory" >>"$work/$s.result"; done
}

subjects=(player audacious)
[ -z "$before" ] || subjects=(player before audacious)

declare -A cpu_away xsrv_away cpu_over xsrv_over rss pss
for ((r = 1; r <= rounds; r++)); do
  # Alternate the order of the starts, so that starting first favours no subject.
  order=("${subjects[@]}")
  if ((r % 2 == 0)); then
    order=()
    for ((i = ${#subjects[@]} - 1; i >= 0; i--)); do order+=("${subjects[$i]}"); done
  fi
  # An X server that another one starting at the same moment disturbs gets a second try.
  for attempt in 1 2 3; do
    measure_round "${order[@]}" && break
    [ "$attempt" -lt 3 ] || exit 1
  done
  for s in "${subjects[@]}"; do
    read -r aa ax oa ox rk pk <"$work/$s.result"
    cpu_away[$s]+="$aa "
    xsrv_away[$s]+="$ax "
    cpu_over[$s]+="$oa "
    xsrv_over[$s]+="$ox "
    rss[$s]+="$rk "
    pss[$s]+="$pk "
    printf 'round %d: %-9s pointer away: process %6s%%  X server %6s%% | pointer over: process %6s%%  X server %6s%% | Rss %6d kB  Pss %6d kB\n' \
      "$r" "$s" "$aa" "$ax" "$oa" "$ox" "$rk" "$pk"
  done
done

echo
echo "Medians over $rounds rounds (% of one core over ${seconds} s; memory in MB):"
printf '  %-10s %10s %10s %10s %10s %8s %8s\n' subject "away" "away X" "over" "over X" Rss Pss
for s in "${subjects[@]}"; do
  printf '  %-10s %9s%% %9s%% %9s%% %9s%% %8s %8s\n' "$s" "$(median "${cpu_away[$s]}")" \
    "$(median "${xsrv_away[$s]}")" "$(median "${cpu_over[$s]}")" "$(median "${xsrv_over[$s]}")" \
    "$(awk -v k="$(median "${rss[$s]}")" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(awk -v k="$(median "${pss[$s]}")" 'BEGIN { printf "%.1f", k / 1024 }')"
done
echo

# Per-round ratios of subject a to subject b over the sums of the named series; prints
# "median min max".
round_ratios() {
  local a="$1" b="$2"
  shift 2
  local -a num den
  local series
  for series in "$@"; do
    local -n values="$series"
    num+=("${values[$a]}")
    den+=("${values[$b]}")
  done
  awk -v n="${num[*]}" -v d="${den[*]}" -v k="$#" '
    BEGIN {
      rounds = split(n, nv, " ") / k
      split(d, dv, " ")
      for (r = 1; r <= rounds; r++) {
        sa = 0; sb = 0
        for (j = 0; j < k; j++) { sa += nv[j * rounds + r]; sb += dv[j * rounds + r] }
        v[r] = sb > 0 ? sa / sb : 0
      }
      for (i = 1; i <= rounds; i++) for (j = i + 1; j <= rounds; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      med = rounds % 2 ? v[(rounds + 1) / 2] : (v[rounds / 2] + v[rounds / 2 + 1]) / 2
      printf "%.2f %.2f %.2f\n", med, v[1], v[rounds]
    }'
}

missed=0
# RATIO line: what, subject, peer, goal, series...
ratio_line() {
  local what="$1" a="$2" b="$3" goal="$4"
  shift 4
  local med lo hi verdict
  read -r med lo hi < <(round_ratios "$a" "$b" "$@")
  verdict="$(awk -v m="$med" -v g="$goal" 'BEGIN { print (m <= g) ? "met" : "missed" }')"
  printf 'RATIO %-52s %s x %s  (min %s, max %s; goal <= %s: %s)\n' "$what" "$med" "$b" "$lo" "$hi" \
    "$goal" "$verdict"
  [ "$verdict" = met ]
}

for s in player ${before:+before}; do
  name="$([ "$s" = before ] && echo "before: " || true)"
  ratio_line "${name}player+X CPU, credits rolling, pointer away" "$s" audacious 1 cpu_away xsrv_away || missed=1
  ratio_line "${name}player+X CPU, credits rolling, pointer on window" "$s" audacious 1 cpu_over xsrv_over || missed=1
  # The parts of the sum, shown for where it goes; their goals are the sum's.
  ratio_line "${name}player CPU alone, pointer away" "$s" audacious 1 cpu_away || true
  ratio_line "${name}X server CPU alone, pointer away" "$s" audacious 1 xsrv_away || true
  ratio_line "${name}player CPU alone, pointer on window" "$s" audacious 1 cpu_over || true
  ratio_line "${name}X server CPU alone, pointer on window" "$s" audacious 1 xsrv_over || true
  ratio_line "${name}RSS while playing" "$s" audacious 1.2 rss || missed=1
done
[ -z "$before" ] || ratio_line "player+X CPU, pointer away, after / before" player before 1 cpu_away xsrv_away || true
exit "$missed"
