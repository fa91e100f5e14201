#!/usr/bin/env bash
# `varlo-tag dump` of 2,000 varied tagged MP3 files (made by make-bench-library, kept in
# BUILD/bench-files) beside a dumper of the same fields built on TagLib (taglib-dump), each
# a whole process from its start to its end, its output written to a file, in alternated
# rounds after one warm-up run each. Goal: ours at most 0.5 x TagLib's in CPU time (user +
# system); the wall time is printed beside it.
#   bench/dump_bench.sh [BUILD_DIR] [ROUNDS]   (defaults: $VARLO_BUILD_DIR or build, 10)
# VARLO_TAG names another varlo-tag to measure; VARLO_TAG_BEFORE adds an older one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-${VARLO_BUILD_DIR:-$root/build}}")"
rounds="${2:-10}"
tool="$(realpath "${VARLO_TAG:-$build/tools/varlo_tag/varlo-tag}")"
before="${VARLO_TAG_BEFORE:+$(realpath "$VARLO_TAG_BEFORE")}"
for t in "$tool" "$build/bench/make-bench-library" "$build/bench/taglib-dump"; do
  [ -x "$t" ] || { echo "dump_bench: missing $t: build first" >&2; exit 1; }
done
library="$build/bench-files/dump-library-2000"
if [ ! -f "$library.done" ]; then
  rm -rf "$library"
  "$build/bench/make-bench-library" "$library" 2000 9
  touch "$library.done"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$library" "$work" "$rounds" "$tool" "$build/bench/taglib-dump" "$before" <<'EOF'
import os, resource, statistics, subprocess, sys, time
library, work, rounds, ours, taglib, before = sys.argv[1:7]
files = sorted(os.path.relpath(os.path.join(d, n), library)
               for d, _, names in os.walk(library) for n in names)
commands = {"ours": [ours, "dump", "--"], "taglib": [taglib]}
if before:
    commands["before"] = [before, "dump", "--"]

def run(name):
    out = open(os.path.join(work, name + ".json"), "wb")
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    subprocess.run(commands[name] + files, cwd=library, stdout=out, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - t0
    r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    out.close()
    return (r1.ru_utime - r0.ru_utime + r1.ru_stime - r0.ru_stime, wall)

for name in commands:
    run(name)
sizes = {n: os.path.getsize(os.path.join(work, n + ".json")) for n in commands}
print("%d files; output: %s" % (len(files), ", ".join("%s %.1f MB" % (n, s / 1e6) for n, s in sizes.items())))
times = {n: [] for n in commands}
names = list(commands)
for r in range(int(rounds)):
    for name in (names if r % 2 == 0 else list(reversed(names))):
        times[name].append(run(name))
for name, t in times.items():
    cpu = [c for c, w in t]
    wall = [w for c, w in t]
    print("%-7s CPU median %.3f s (min %.3f, max %.3f); wall median %.3f s" % (
        name, statistics.median(cpu), min(cpu), max(cpu), statistics.median(wall)))
status = 0
for name in [n for n in names if n != "taglib"]:
    for what, k, goal in (("CPU", 0, 0.5 if name == "ours" else None), ("wall", 1, None)):
        r = [a[k] / b[k] for a, b in zip(times[name], times["taglib"])]
        med = statistics.median(r)
        tail = "" if goal is None else "; goal <= %g: %s" % (goal, "met" if med <= goal else "missed")
        label = ("" if name == "ours" else "before: ") + "dump of 2,000 files, whole process, " + what
        print("RATIO %-52s %.2f x TagLib  (min %.2f, max %.2f%s)" % (label, med, min(r), max(r), tail))
        if goal is not None and med > goal:
            status = 1
sys.exit(status)
EOF
