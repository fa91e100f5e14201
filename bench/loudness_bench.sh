#!/bin/sh
# varlo-tag loudness --album over a folder of twelve 3-minute MP3 files, side by
# side with loudgain -a on the same files (neither writes: --dry-run, and
# loudgain's default tag mode). Prints the wall and CPU time of each (medians
# of three alternated rounds), their ratio, and how far apart their figures are.
#
# Usage: bench/loudness_bench.sh [BUILD_DIR] [FILES]
# (defaults: $VARLO_BUILD_DIR or build, and 12). The "RATIO" line is the
# summary line of scripts/bench.
set -eu

build=${1:-${VARLO_BUILD_DIR:-build}}
count=${2:-12}
tool="$build/tools/varlo_tag/varlo-tag"
[ -x "$tool" ] || { echo "loudness_bench: build varlo-tag first ($tool)" >&2; exit 1; }
for need in lame loudgain python3; do
  command -v "$need" >/dev/null 2>&1 || { echo "loudness_bench: $need is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/varlo-loudness-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/album"

# Three minutes of a swelling chord under noise; three levels, copied round.
for level in 0 1 2; do
  python3 - "$work/song.wav" "$level" <<'PY'
import math, random, struct, sys, wave
random.seed(int(sys.argv[2]))
level = 0.15 + 0.1 * int(sys.argv[2])
block = bytearray()
noise = 0.0
for n in range(441000):  # ten seconds, repeated
    noise = 0.98 * noise + random.uniform(-0.2, 0.2)
    swell = 0.5 + 0.5 * math.sin(n / 30000)
    v = level * (0.3 * math.sin(n * 0.0313) + 0.2 * math.sin(n * 0.0470) * swell + 0.5 * noise)
    s = max(-32768, min(32767, int(32767 * v)))
    block += struct.pack("<hh", s, int(s * 0.8))
w = wave.open(sys.argv[1], "w")
w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(bytes(block) * 18)
PY
  lame --quiet -b 192 "$work/song.wav" "$work/level$level.mp3"
done
rm -f "$work/song.wav"
i=0
while [ "$i" -lt "$count" ]; do
  cp "$work/level$((i % 3)).mp3" "$work/album/track$i.mp3"
  i=$((i + 1))
done

# Wall and CPU seconds (user and system) of a command; its output to a file.
measure() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
with open(sys.argv[1], "w") as out:
    subprocess.run(sys.argv[2:], stdout=out, stderr=subprocess.DEVNULL, check=False)
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.3f %.3f" % (time.monotonic() - start, used.ru_utime + used.ru_stime))
PY
}
ours=""; ourCpu=""; theirs=""; theirCpu=""
for round in 1 2 3; do
  set -- $(measure "$work/ours.txt" "$tool" loudness --album --dry-run "$work"/album/*.mp3)
  ours="$ours $1"; ourCpu="$ourCpu $2"
  set -- $(measure "$work/theirs.txt" loudgain -q -O -a "$work"/album/*.mp3)
  theirs="$theirs $1"; theirCpu="$theirCpu $2"
done
median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -g | sed -n 2p; }
spread() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -g | awk 'NR==1{a=$1} {b=$1} END {printf "%.2f-%.2f", a, b}'; }
ourTime=$(median $ours)
theirTime=$(median $theirs)

# The album's loudness, gain and peak from each.
ourAlbum=$(awk '/\(album of/ { print $1, $2, $4 }' "$work/ours.txt")
theirAlbum=$(awk -F'\t' '$1 == "Album" { split($2, l, " "); split($9, g, " "); print l[1], g[1], $4 }' "$work/theirs.txt")
worst=$(awk -F'\t' -v ours="$work/ours.txt" '
  BEGIN { while ((getline line < ours) > 0) { split(line, f, " "); if (f[5] != "") lufs[f[5]] = f[1] } }
  $1 != "File" && $1 != "Album" { split($2, l, " "); d = lufs[$1] - l[1]; if (d < 0) d = -d; if (d > worst) worst = d }
  END { printf "%.3f", worst }' "$work/theirs.txt")

echo "loudness of $count 3-minute MP3 files (192 kbit/s) as one album, $(nproc) cores:"
echo "  varlo-tag loudness --album --dry-run  wall $ourTime s ($(spread $ours)), CPU $(median $ourCpu) s"
echo "  loudgain -a                           wall $theirTime s ($(spread $theirs)), CPU $(median $theirCpu) s"
echo "  (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
echo "  album LUFS, gain, peak: varlo-tag $ourAlbum; loudgain $theirAlbum"
echo "  largest difference of a track's LUFS: $worst LU"
awk -v a="$ourTime" -v b="$theirTime" \
  'BEGIN { printf "RATIO %-52s %.2f x loudgain\n", "varlo-tag loudness --album, wall time", a / b }'
