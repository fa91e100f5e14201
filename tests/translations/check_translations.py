#!/usr/bin/env python3
"""Every text of the interface is translated, and every translation still has its text.

Runs lupdate over the sources into a copy of each .ts file (the file itself stays as it is)
and fails on a message that is new (a text no translation has yet), unfinished, or
vanished (a translation whose text the sources no longer hold), on an empty translation,
and on one that does not keep its text's %1, %2... places.

  check_translations.py --lupdate LUPDATE --include DIR TS... -- SOURCE...
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACE = re.compile(r"%(\d+|n)")


def messages(path):
    out = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            out[(name, message.findtext("source"))] = message
    return out


def problems(original, updated):
    said = []
    before = messages(original)
    for (context, source), message in messages(updated).items():
        translation = message.find("translation")
        kind = translation.get("type", "")
        where = f"{context}: {source!r}"
        if kind in ("vanished", "obsolete"):
            said.append(f"vanished (no longer in the sources): {where}")
        elif (context, source) not in before:
            said.append(f"new (not translated yet): {where}")
        elif kind == "unfinished":
            said.append(f"unfinished: {where}")
        elif message.get("numerus") == "yes":
            forms = [f.text or "" for f in translation.iter("numerusform")]
            if not forms or not all(f.strip() for f in forms):
                said.append(f"a plural form is empty: {where}")
        elif not (translation.text or "").strip():
            said.append(f"empty translation: {where}")
        elif sorted(PLACE.findall(source)) != sorted(PLACE.findall(translation.text)):
            said.append(f"the places {sorted(set(PLACE.findall(source)))} differ: {where}")
    return said


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("ts", nargs="+")
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    args = parser.parse_args(argv[:split])
    sources = [os.path.abspath(s) for s in argv[split + 1:]]
    if not sources:
        parser.error("no sources after --")
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for ts in args.ts:
            copy = os.path.join(work, os.path.basename(ts))
            shutil.copyfile(ts, copy)
            command = [args.lupdate, "-locations", "none"]
            for folder in args.include:
                command += ["-I", folder]
            run = subprocess.run(command + sources + ["-ts", copy], capture_output=True, text=True)
            if run.returncode != 0:
                print(run.stdout + run.stderr)
                return 1
            said = problems(ts, copy)
            count = len(messages(copy))
            print(f"{os.path.basename(ts)}: {count} texts, {len(said)} not in order")
            for line in said:
                print("  " + line)
            failed |= bool(said)
    if failed:
        print("Bring the translations up to date: cmake --build build --target update_translations, "
              "then translate what is unfinished.")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
