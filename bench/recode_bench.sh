#!/bin/sh
# varlo-tag recode -r over a folder of 1,000 MP3 files whose 8-bit frames hold
# Windows-1255 Hebrew (tagged by id3v2, as a Windows tagger stored them),
# side by side with mutagen's mid3iconv doing the same conversion with the
# code page given. Prints files per second for each and their ratio. (Debian's
# python3 runs the check, as it has mutagen.)
#
# Usage: bench/recode_bench.sh [BUILD_DIR] [FILES]
# (defaults: $VARLO_BUILD_DIR or build, and 1000). The "RATIO" line is the
# summary line of scripts/bench.
set -eu

build=${1:-${VARLO_BUILD_DIR:-build}}
count=${2:-1000}
tool="$build/tools/varlo_tag/varlo-tag"
[ -x "$tool" ] || { echo "recode_bench: build varlo-tag first ($tool)" >&2; exit 1; }
for need in lame id3v2 mid3iconv; do
  command -v "$need" >/dev/null 2>&1 || { echo "recode_bench: $need is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/varlo-recode-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# One second of a tone, tagged once, copied to every file.
python3 - "$work/tone.wav" <<'PY'
import math, struct, sys, wave
w = wave.open(sys.argv[1], "w")
w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(b"".join(struct.pack("<hh", int(9000 * math.sin(i / 7)), 0) for i in range(44100)))
PY
lame --quiet -b 128 "$work/tone.wav" "$work/one.mp3"
# "Song of Songs" / "Naomi Shemer" / "Jerusalem of Gold" in Windows-1255 bytes.
id3v2 -t "$(printf '\371\351\370 \344\371\351\370\351\355')" \
      -a "$(printf '\360\362\356\351 \371\356\370')" \
      -A "$(printf '\351\370\345\371\354\351\355 \371\354 \346\344\341')" \
      -T 1 -y 1967 -c "$(printf '\370\351\354\367\351')" "$work/one.mp3" >/dev/null

fill() {  # folder: $count copies in ten sub-folders
  i=0
  while [ "$i" -lt "$count" ]; do
    d="$1/cd$((i % 10))"
    mkdir -p "$d"
    cp "$work/one.mp3" "$d/track$i.mp3"
    i=$((i + 1))
  done
}

now() { date +%s.%N; }
rate() { awk -v n="$count" -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", n / (b - a) }'; }

fill "$work/named"
fill "$work/guessed"
fill "$work/mutagen"
sync

t0=$(now); "$tool" recode -r --from 1255 "$work/named" >/dev/null; t1=$(now)
"$tool" recode -r "$work/guessed" >/dev/null; t2=$(now)
find "$work/mutagen" -name '*.mp3' -print0 | xargs -0 mid3iconv -q -e cp1255; t3=$(now)

# Each must have done the work: every title reads as Hebrew afterwards.
check() {
  /usr/bin/python3 - "$1" <<'PY' || { echo "recode_bench: $1: not every file was converted" >&2; exit 1; }
import pathlib, sys
from mutagen.id3 import ID3
want = "\u05e9\u05d9\u05e8 \u05d4\u05e9\u05d9\u05e8\u05d9\u05dd"
bad = [p for p in pathlib.Path(sys.argv[1]).rglob("*.mp3") if str(ID3(p)["TIT2"]) != want]
sys.exit(1 if bad else 0)
PY
}
check "$work/named"
check "$work/guessed"
check "$work/mutagen"

named=$(rate "$t0" "$t1")
guessed=$(rate "$t1" "$t2")
mutagen=$(rate "$t2" "$t3")
echo "recode -r over $count files (Windows-1255 frames and an ID3v1 tag each):"
echo "  varlo-tag recode --from 1255  $named files/s"
echo "  varlo-tag recode (guessing)   $guessed files/s"
echo "  mid3iconv -e cp1255           $mutagen files/s"
awk -v a="$named" -v b="$mutagen" -v g="$guessed" \
  'BEGIN { printf "RATIO %-52s %.1f x mid3iconv (guessing: %.1f x)\n", "varlo-tag recode -r, files per second", a / b, g / b }'
