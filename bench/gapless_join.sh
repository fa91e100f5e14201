#!/usr/bin/env bash
# The join between two tracks cut from one continuous tone (at a place inside an
# MPEG frame, each encoded by lame with its own delay and padding): the player
# plays them through SDL's disk driver, with gapless playback on and then off
# (as before it existed: the sound output reopened between tracks), and the
# samples of silence where the first meets the second are counted; each part
# is compared with mpg123 --gapless. Audacious plays the same two files through
# its file writer (one WAVE file per track), compared the same way.
#   VARLO_BUILD_DIR   build folder (default build)
# Needs lame, mpg123 and Audacious (scripts/setup bench installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m -- "${VARLO_BUILD_DIR:-$root/build}")"
player="$build/src/shell/varlo-player"
[ -x "$player" ] || { echo "gapless_join: build the player first ($player)" >&2; exit 1; }
for tool in lame mpg123 python3; do
  command -v "$tool" >/dev/null || { echo "gapless_join: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Two seconds of a 440 Hz tone and a little over two more, cut at sample 88,500
# (76.8 MPEG frames in).
python3 - "$work" <<'PY'
import math, struct, sys
rate, cut, total = 44100, 88500, 180000
def part(a, b, name):
    with open(f"{sys.argv[1]}/{name}.raw", "wb") as f:
        for i in range(a, b):
            v = int(round(12000 * math.sin(2 * math.pi * 440 * i / rate)))
            f.write(struct.pack("<hh", v, v))
part(0, cut, "first"); part(cut, total, "second")
PY
for part in first second; do
  lame --quiet -r --little-endian --bitwidth 16 -s 44.1 -m j "$work/$part.raw" "$work/$part.mp3"
  mpg123 -q --gapless -e s16 -s "$work/$part.mp3" >"$work/$part.ref" 2>/dev/null
done

# Finds the parts in a raw stereo stream: the silence between them and how far
# each differs from mpg123's decoding. Prints "silence difference".
join_of() {
  python3 - "$1" "$work/first.ref" "$work/second.ref" <<'PY'
import array, sys
def load(name):
    a = array.array("h"); a.frombytes(open(name, "rb").read()); return a[0::2]
out, first, second = (load(n) for n in sys.argv[1:4])
def start(s, at=0):
    return next((i for i in range(at, len(s)) if s[i] != 0), -1)
a = start(out) - start(first)
end = a + len(first)
b = start(out, end) - start(second)
diff = max(max(abs(out[a + i] - first[i]) for i in range(len(first))),
           max(abs(out[b + i] - second[i]) for i in range(len(second))))
print(b - end, diff)
PY
}

# The player on a home of its own, headless, its sound into a file.
play() {
  local name="$1" gapless="$2" home="$work/home-$1"
  mkdir -p "$home/run" "$home/.config/VarloPlayer"
  chmod 700 "$home/run"
  printf '[frmMP3Player]\nGapless=%s\nStrippingAsked=TRUE\n' "$gapless" \
    >"$home/.config/VarloPlayer/VarloPlayer.ini"
  (cd "$home" && exec env HOME="$home" XDG_RUNTIME_DIR="$home/run" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy= \
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.raw" \
    "$player" "$work/first.mp3" "$work/second.mp3" >"$work/$name.log" 2>&1) &
  local p=$!
  pids+=("$p")
  # 4.1 s of sound; the output then writes silence, a second of which is enough.
  local i
  for ((i = 0; i < 600; i++)); do
    [ "$(stat -c %s "$work/$name.raw" 2>/dev/null || echo 0)" -gt $((180000 * 4 * 3)) ] && break
    sleep 0.1
  done
  kill "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
}

play gapless TRUE
play reopened FALSE
read -r onSilence onDiff < <(join_of "$work/gapless.raw")
read -r offSilence offDiff < <(join_of "$work/reopened.raw")
echo "two tracks cut from one tone inside an MPEG frame, through SDL's disk driver:"
echo "  gapless on:  $onSilence samples of silence at the join; largest difference from mpg123 --gapless $onDiff"
echo "  gapless off: $offSilence samples of silence at the join ($(awk -v n="$offSilence" 'BEGIN { printf "%.1f", n / 44.1 }') ms); largest difference $offDiff"

# Audacious's file writer: one WAVE file per track, beside each track.
if command -v audacious >/dev/null; then
  home="$work/home-audacious"
  mkdir -p "$home/run" "$home/.config/audacious" "$work/audacious"
  chmod 700 "$home/run"
  cp "$work/first.mp3" "$work/second.mp3" "$work/audacious/"
  run_audacious() {
    (cd "$home" && exec env HOME="$home" XDG_RUNTIME_DIR="$home/run" \
      XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" audacious --headless "$@" >>"$work/audacious.log" 2>&1)
  }
  # The first run writes the plugin registry, in which the file writer is chosen.
  run_audacious & p=$!; pids+=("$p"); sleep 3; kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true
  reg="$home/.config/audacious/plugin-registry"
  if [ -f "$reg" ]; then
    awk '/^[a-z]+ \//{ kind = $1; path = $2 }
         /^enabled /{ if (kind == "output") $2 = (path ~ /filewriter/) ? 1 : 0 }
         { print }' "$reg" >"$reg.new" && mv "$reg.new" "$reg"
    printf '[filewriter]\nfileext=0\nfilenamefromtags=FALSE\nsave_original=TRUE\nuse_suffix=FALSE\n' \
      >>"$home/.config/audacious/config"
    timeout 60 bash -c "$(declare -f run_audacious); home='$home' work='$work' run_audacious -q '$work/audacious/first.mp3' '$work/audacious/second.mp3'" || true
    wavs=$(find "$work/audacious" -name '*.wav' | sort)
    if [ "$(echo "$wavs" | grep -c .)" -eq 2 ]; then
      # Its WAVE files' samples, joined as they would play.
      for w in $wavs; do tail -c +45 "$w"; done >"$work/audacious.raw"
      read -r auSilence auDiff < <(join_of "$work/audacious.raw")
      echo "  Audacious (file writer, one file per track, joined): $auSilence samples of silence; largest difference $auDiff"
      for w in $wavs; do echo "    $(basename "$w"): $(( ($(stat -c %s "$w") - 44) / 4 )) samples"; done
      echo "    mpg123 --gapless: first $(( $(stat -c %s "$work/first.ref") / 4 )), second $(( $(stat -c %s "$work/second.ref") / 4 )) samples"
    else
      echo "  Audacious: its file writer wrote no files (see $work/audacious.log)"
    fi
  fi
fi
