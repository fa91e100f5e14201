#!/usr/bin/env bash
# What playing costs under a Wayland compositor beside Audacious. There the roll is drawn through
# the toolkit (its own X drawing does not apply). Each subject plays the same 3-minute MP3 in a
# sway of its own (headless backend, software rendering), so that the compositor's CPU is the
# subject's; the subjects play at the same time, so that the machine's passing load falls on them
# alike, and the order of their starts alternates. The player's credits roll. After a warm-up,
# the CPU time (user + system, from /proc) of each subject and of its compositor is read over a
# stretch, and the memory (Rss, Pss) at its end. Wayland compositors do not run as root: under
# root the subjects and their compositors run as an ordinary user id.
#   VARLO_BUILD_DIR        build folder (default build)
#   VARLO_BENCH_SECONDS    measured seconds per round (default 60)
#   VARLO_BENCH_WARMUP     seconds after the start that are not measured (default 5)
#   VARLO_BENCH_ROUNDS     rounds (default 3)
# Needs sway, Qt's Wayland platforms (qt6-wayland, and qtwayland5 for Audacious), lame and
# Audacious (scripts/setup bench installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m -- "${VARLO_BUILD_DIR:-$root/build}")"
seconds="${VARLO_BENCH_SECONDS:-60}"
warmup="${VARLO_BENCH_WARMUP:-5}"
rounds="${VARLO_BENCH_ROUNDS:-3}"

for tool in sway swaymsg lame audacious setpriv; do
  command -v "$tool" >/dev/null || { echo "wayland_playing_bench: $tool is missing (scripts/setup bench installs it)" >&2; exit 1; }
done
for t in src/shell/varlo-player tools/make_demo/make-demo-track tools/make_demo/demo-melody \
  tools/make_demo/demo-picture; do
  [ -x "$build/$t" ] || { echo "wayland_playing_bench: missing $build/$t: build it first" >&2; exit 1; }
done
player="$build/src/shell/varlo-player"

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
clk="$(getconf CLK_TCK)"

# Who the subjects run as: this user, or an ordinary user id under root.
as_user=()
user=""
if [ "$(id -u)" -eq 0 ]; then
  user=48101
  as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
  chmod 755 "$work"
  chown -R "$user:$user" "$work/media"
fi

declare -A spid ssway

# Starts a compositor and the subject in it.
launch() {
  local subject="$1" home run i socket=""
  home="$(fresh_home "$subject")"
  run="$home/run"
  local cmd=()
  case "$subject" in
    player)
      # A copy of its own starts afresh; band pictures from the web fail at once.
      mkdir -p "$home/app/bin" "$home/app/lib"
      cp "$player" "$home/app/bin/varlo-player"
      cp -r "$(dirname "$player")/../lib/varlo-player" "$home/app/lib/"
      cmd=(env https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy=
        QT_QPA_PLATFORM=wayland "$home/app/bin/varlo-player" "$track")
      ;;
    audacious)
      display=""
      prepare_audacious "$home" || { echo "wayland_playing_bench: Audacious wrote no plugin registry" >&2; exit 1; }
      # Its GTK interface is GTK 2, which has no Wayland: the Qt one runs on Wayland itself.
      cmd=(env QT_QPA_PLATFORM=wayland audacious --qt "$track")
      ;;
  esac
  printf 'output HEADLESS-1 resolution 1024x768 position 0 0\n' >"$home/sway.config"
  [ -z "$user" ] || chown -R "$user:$user" "$home"
  (cd "$home" && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$run" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$home/sway.config" >"$work/$subject-sway.log" 2>&1) &
  ssway[$subject]=$!
  pids+=("$!")
  for ((i = 0; i < 100; i++)); do
    socket="$(cd "$run" && ls wayland-? 2>/dev/null | head -n 1)" || true
    [ -n "$socket" ] && break
    sleep 0.1
  done
  [ -n "$socket" ] || { echo "wayland_playing_bench: sway did not start:" >&2; cat "$work/$subject-sway.log" >&2; return 1; }
  (cd "$home" && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$run" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" WAYLAND_DISPLAY="$socket" SDL_AUDIODRIVER=dummy \
    "${cmd[@]}" >"$work/$subject.log" 2>&1) &
  spid[$subject]=$!
  pids+=("$!")
}

# Whether the subject's compositor shows a window of the subject's process.
mapped() {
  local home="$work/home-$1" sock
  sock="$(ls "$home"/run/sway-ipc.*.sock 2>/dev/null | head -n 1)" || return 1
  "${as_user[@]}" env SWAYSOCK="$sock" swaymsg -t get_tree 2>/dev/null | grep -q "\"pid\": ${spid[$1]},"
}

measure_round() {
  local s i
  for s in "$@"; do launch "$s" || return 1; done
  for s in "$@"; do
    for ((i = 0; i < 100; i++)); do mapped "$s" && break; sleep 0.1; done
  done
  sleep "$warmup"
  for s in "$@"; do
    if ! kill -0 "${spid[$s]}" 2>/dev/null || ! mapped "$s"; then
      echo "wayland_playing_bench: $s ended early or showed no window; its output:" >&2
      cat "$work/$s.log" >&2
      return 1
    fi
  done
  declare -A t0 c0
  for s in "$@"; do
    t0[$s]="$(cpu_ticks "${spid[$s]}")"
    c0[$s]="$(cpu_ticks "${ssway[$s]}")"
  done
  sleep "$seconds"
  for s in "$@"; do
    awk -v a="$(($(cpu_ticks "${spid[$s]}") - t0[$s]))" -v c="$(($(cpu_ticks "${ssway[$s]}") - c0[$s]))" \
      -v s="$seconds" -v k="$clk" 'BEGIN { printf "%.2f %.2f ", 100 * a / k / s, 100 * c / k / s }' \
      >"$work/$s.result"
    memory_kb "${spid[$s]}" >>"$work/$s.result"
  done
  for s in "$@"; do
    stop "${spid[$s]}"
    stop "${ssway[$s]}"
  done
}

subjects=(player audacious)
declare -A cpu comp rss pss sum
for ((r = 1; r <= rounds; r++)); do
  order=("${subjects[@]}")
  ((r % 2 == 0)) && order=(audacious player)
  measure_round "${order[@]}" || exit 1
  for s in "${subjects[@]}"; do
    read -r a c rk pk <"$work/$s.result"
    cpu[$s]+="$a "
    comp[$s]+="$c "
    sum[$s]+="$(awk -v a="$a" -v c="$c" 'BEGIN { printf "%.2f", a + c }') "
    rss[$s]+="$rk "
    pss[$s]+="$pk "
    printf 'round %d: %-9s process %6s%%  sway %6s%% | Rss %6d kB  Pss %6d kB\n' "$r" "$s" "$a" "$c" "$rk" "$pk"
  done
done

echo
echo "Medians over $rounds rounds (% of one core over ${seconds} s; memory in MB):"
printf '  %-10s %10s %10s %10s %8s %8s\n' subject process sway sum Rss Pss
for s in "${subjects[@]}"; do
  printf '  %-10s %9s%% %9s%% %9s%% %8s %8s\n' "$s" "$(median "${cpu[$s]}")" "$(median "${comp[$s]}")" \
    "$(median "${sum[$s]}")" \
    "$(awk -v k="$(median "${rss[$s]}")" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(awk -v k="$(median "${pss[$s]}")" 'BEGIN { printf "%.1f", k / 1024 }')"
done
echo

# The median of the per-round ratios of player to Audacious.
ratio() {
  awk -v n="$1" -v d="$2" 'BEGIN {
    k = split(n, nv, " "); split(d, dv, " ")
    for (i = 1; i <= k; i++) v[i] = dv[i] > 0 ? nv[i] / dv[i] : 0
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    printf "%.2f %.2f %.2f\n", k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2, v[1], v[k]
  }'
}
missed=0
read -r med lo hi < <(ratio "${sum[player]}" "${sum[audacious]}")
verdict="$(awk -v m="$med" 'BEGIN { print (m <= 1) ? "met" : "missed" }')"
printf 'RATIO %-52s %s x audacious  (min %s, max %s; goal <= 1: %s)\n' \
  "player+sway CPU under Wayland, credits rolling" "$med" "$lo" "$hi" "$verdict"
[ "$verdict" = met ] || missed=1
read -r med lo hi < <(ratio "${cpu[player]}" "${cpu[audacious]}")
printf 'RATIO %-52s %s x audacious  (min %s, max %s)\n' "player CPU alone under Wayland" "$med" "$lo" "$hi"
read -r med lo hi < <(ratio "${comp[player]}" "${comp[audacious]}")
printf 'RATIO %-52s %s x audacious  (min %s, max %s)\n' "sway CPU alone under Wayland" "$med" "$lo" "$hi"
exit "$missed"
