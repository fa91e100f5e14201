#!/usr/bin/env bash
# Seeds for the tag reader fuzzer: small MP3s made by lame and tagged by the
# same tools the tests use, in each tag version.
set -euo pipefail
out="$1"
mkdir -p "$out"
[ -n "$(ls -A "$out" 2>/dev/null)" ] && exit 0
py=/usr/bin/python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
head -c 8820 /dev/zero > "$work/silence.raw"
lame --quiet -r -s 44.1 --bitwidth 16 -m m -b 32 "$work/silence.raw" "$work/base.mp3"
# Keep seeds small: the tag and a little audio.
cut() { head -c 3000 "$1" > "$2"; }

cp "$work/base.mp3" "$work/a.mp3"
mid3v2 -t 'Title' -a 'Artist' -A 'Album' -y 2014 -g Rock -T 3/9 -c 'd:comment:eng' \
  --TXXX 'k:v' --WXXX 'w:http://example.org' --USLT ':la la:eng' "$work/a.mp3"
cut "$work/a.mp3" "$out/mid3v2-24.mp3"

cp "$work/base.mp3" "$work/b.mp3"
id3v2 -t 'Title' -a 'Artist' -A 'Album' -y 1999 -T 4 -g 17 -c 'd:hello:eng' "$work/b.mp3"
cut "$work/b.mp3" "$out/id3v2-23.mp3"

cp "$work/base.mp3" "$work/c.mp3"
"$py" - "$work/c.mp3" <<'PY'
import sys
from mutagen.id3 import ID3, TIT2, TPE1, APIC, COMM, USLT, POPM, PCNT, GEOB, TXXX, TDRC, TCON, PRIV
t = ID3()
t.add(TIT2(encoding=1, text=["\u05e9\u05dc\u05d5\u05dd"]))
t.add(TPE1(encoding=3, text=["A", "B"]))
t.add(TCON(encoding=0, text=["Rock", "(12)"]))
t.add(TDRC(encoding=0, text=["2014-12-03T09:02:56"]))
t.add(APIC(encoding=0, mime="image/png", type=3, desc="c", data=b"\x89PNG\r\n\x1a\n" + b"\x00" * 40))
t.add(COMM(encoding=1, lang="heb", desc="d", text=["x"]))
t.add(USLT(encoding=3, lang="eng", desc="", text="la\nla"))
t.add(POPM(email="a@b", rating=200, count=7))
t.add(PCNT(count=5))
t.add(GEOB(encoding=0, mime="text/plain", filename="f.txt", desc="o", data=b"hello"))
t.add(TXXX(encoding=1, desc="k", text=["v"]))
t.add(PRIV(owner="me", data=b"\xff\xe0\x00"))
t.save(sys.argv[1], v2_version=4)
PY
cut "$work/c.mp3" "$out/mutagen-24.mp3"
"$py" - "$work/c.mp3" <<'PY'
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1]); t.update_to_v23(); t.save(v2_version=3)
PY
cut "$work/c.mp3" "$out/mutagen-23.mp3"

# Version 2.2 and unsynchronised tags, crafted.
printf 'ID3\x02\x00\x00\x00\x00\x00\x1aTT2\x00\x00\x05\x00TitleTP1\x00\x00\x04\x00AB\x00\x00' > "$out/v22.mp3"
printf 'ID3\x04\x00\x80\x00\x00\x00\x18PRIV\x00\x00\x00\x05\x00\x03\x00\x00\x00\x02\xff\x00\xe0\x41\x00' > "$out/unsync24.mp3"
