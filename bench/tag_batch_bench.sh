#!/usr/bin/env bash
# varlo-tag over a whole library beside mutagen's tools on the same files: each command
# runs on a fresh copy of a library of 20,000 tagged MP3 files with pictures (made by
# make-bench-library, kept in BUILD/bench-files), its wall time from start to end with
# everything synced to the disk (ours syncs each file as it goes; mutagen's tools do
# not, so a `sync` ends their time), in alternated rounds:
#   strip-pictures      beside  mid3v2 --delete-frames=APIC
#   remove              beside  mid3v2 --delete-all
#   convert --to 2.4    beside  mid3v2 --convert
#   recode (guessing)   beside  mid3iconv -e cp1251
# Goal: each at most 1 x mutagen's wall time. Then the same files are checked: every file
# ours rewrote still holds its audio byte for byte.
#   bench/tag_batch_bench.sh [BUILD_DIR] [ROUNDS]   (defaults: $VARLO_BUILD_DIR or build, 3)
# VARLO_BATCH_FILES sets the library's size (default 20000); VARLO_TAG names another
# varlo-tag to measure; VARLO_TAG_BEFORE adds an older one to the same rounds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-${VARLO_BUILD_DIR:-$root/build}}")"
rounds="${2:-3}"
count="${VARLO_BATCH_FILES:-20000}"
tool="$(realpath "${VARLO_TAG:-$build/tools/varlo_tag/varlo-tag}")"
before="${VARLO_TAG_BEFORE:+$(realpath "$VARLO_TAG_BEFORE")}"
maker="$build/bench/make-bench-library"
for t in "$tool" "$maker"; do
  [ -x "$t" ] || { echo "tag_batch_bench: missing $t: build first" >&2; exit 1; }
done
for t in mid3v2 mid3iconv python3; do
  command -v "$t" >/dev/null || { echo "tag_batch_bench: $t is missing (scripts/setup test installs it)" >&2; exit 1; }
done

library="$build/bench-files/library-$count"
if [ ! -f "$library.done" ]; then
  rm -rf "$library"
  "$maker" "$library" "$count"
  touch "$library.done"
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/varlo-batch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
results="$work/results"
: >"$results"
copy="$work/library"

# A fresh copy of the library, on the disk before anything is timed.
fresh_copy() {
  rm -rf "$copy"
  cp -r "$library" "$copy"
  sync
}

# Seconds of wall time of a command run in the copy over every file of it, until the disk
# has what it wrote.
timed() {
  local start end
  start="$(date +%s.%N)"
  (cd "$copy" && "$@" "${names[@]}" >/dev/null 2>"$work/stderr") || true
  sync
  end="$(date +%s.%N)"
  echo "$end - $start" | bc
}

cd "$library"
mapfile -t names < <(find . -name '*.mp3' -printf '%P\n' | sort)
cd - >/dev/null
echo "library: ${#names[@]} files, $(du -sm "$library" | cut -f1) MB"

declare -A ours=([strip]="strip-pictures --" [remove]="remove --" [convert]="convert --to 2.4 --"
  [recode]="recode --")
declare -A theirs=([strip]="mid3v2 --delete-frames=APIC" [remove]="mid3v2 --delete-all"
  [convert]="mid3v2 --convert" [recode]="mid3iconv -e cp1251")
subjects=(ours theirs)
[ -z "$before" ] || subjects+=(before)
for ((r = 1; r <= rounds; r++)); do
  for job in strip remove convert recode; do
    order=("${subjects[@]}")
    ((r % 2)) || order=($(printf '%s\n' "${subjects[@]}" | tac))
    for s in "${order[@]}"; do
      fresh_copy
      case "$s" in
        ours) seconds="$(timed "$tool" ${ours[$job]})" ;;
        before) seconds="$(timed "$before" ${ours[$job]})" ;;
        theirs) seconds="$(timed ${theirs[$job]})" ;;
      esac
      printf 'round %d: %-7s %-8s %6.1f s\n' "$r" "$s" "$job" "$seconds"
      echo "$s $job $r $seconds" >>"$results"
      if [ "$s" = ours ] && [ "$job" = strip ]; then
        # Each file the strip rewrote holds the audio it held: the bytes after its tag.
        python3 - "$library" "$copy" <<'EOF' || { echo "tag_batch_bench: a file lost its audio" >&2; exit 1; }
import os, sys
def audio(path):
    data = open(path, "rb").read()
    start = 0
    if data[:3] == b"ID3":
        s = data[6:10]
        start = 10 + (s[0] << 21 | s[1] << 14 | s[2] << 7 | s[3])
    end = len(data) - (128 if data[-128:-125] == b"TAG" else 0)
    return data[start:end]
bad = 0
for folder, _, names in os.walk(sys.argv[1]):
    for n in names:
        original = os.path.join(folder, n)
        copy = os.path.join(sys.argv[2], os.path.relpath(original, sys.argv[1]))
        if audio(original) != audio(copy):
            bad += 1
sys.exit(1 if bad else 0)
EOF
      fi
    done
  done
done

python3 - "$results" "${#names[@]}" "${subjects[@]}" <<'EOF'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
library = "%s-file library" % format(int(sys.argv[2]), ",")
subjects = sys.argv[3:]
t = {(s, j, r): float(x) for s, j, r, x in rows}
names = {"strip": "strip-pictures, " + library, "remove": "remove, " + library,
         "convert": "convert --to 2.4, " + library, "recode": "recode, " + library}
peer = {"strip": "mid3v2 --delete-frames=APIC", "remove": "mid3v2 --delete-all",
        "convert": "mid3v2 --convert", "recode": "mid3iconv"}
status = 0
for job in ("strip", "remove", "convert", "recode"):
    for s in subjects:
        v = [x for (ss, j, r), x in t.items() if ss == s and j == job]
        print("%-7s %-8s median %6.1f s (min %.1f, max %.1f)" % (s, job, statistics.median(v), min(v), max(v)))
    for s in [x for x in subjects if x != "theirs"]:
        ratios = [t[(s, job, r)] / t[("theirs", job, r)] for (ss, j, r) in t if ss == s and j == job]
        med = statistics.median(ratios)
        prefix = "" if s == "ours" else "before: "
        goal = s == "ours"
        print("RATIO %-52s %.2f x %s  (min %.2f, max %.2f%s)" % (
            prefix + names[job], med, peer[job], min(ratios), max(ratios),
            "; goal <= 1: %s" % ("met" if med <= 1 else "missed") if goal else ""))
        if goal and med > 1:
            status = 1
sys.exit(status)
EOF
