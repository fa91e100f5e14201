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
from mutagen.id3 import ID3, TIT2, TPE1, APIC, COMM, USLT, POPM, PCNT, GEOB, TXXX, TDRC, TCON, PRIV, SYLT
t = ID3()
t.add(TIT2(encoding=1, text=["\u05e9\u05dc\u05d5\u05dd"]))
t.add(TPE1(encoding=3, text=["A", "B"]))
t.add(TCON(encoding=0, text=["Rock", "(12)"]))
t.add(TDRC(encoding=0, text=["2014-12-03T09:02:56"]))
t.add(APIC(encoding=0, mime="image/png", type=3, desc="c", data=b"\x89PNG\r\n\x1a\n" + b"\x00" * 40))
t.add(COMM(encoding=1, lang="heb", desc="d", text=["x"]))
t.add(USLT(encoding=3, lang="eng", desc="", text="la\nla"))
t.add(SYLT(encoding=1, lang="eng", format=2, type=1, desc="s", text=[("la", 1000), ("\nli", 2000)]))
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

# Crafted: version 2.2, unsynchronisation in 2.3 and 2.4 (frame by frame, and
# the tag-wide flag), a 2.4 footer, 2.4 sizes written as plain numbers, a
# compressed frame and extended headers with CRC.
"$py" - "$out" <<'PY'
import os, sys, zlib
out = sys.argv[1]
def ss(n): return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
def be(n): return n.to_bytes(4, "big")
def unsync(b):
    o = bytearray()
    for i, c in enumerate(b):
        o.append(c)
        if c == 0xFF and (i + 1 == len(b) or b[i + 1] >= 0xE0 or b[i + 1] == 0): o.append(0)
    return bytes(o)
def f3(i, b, fl=b"\0\0"): return i.encode() + be(len(b)) + fl + b
def f4(i, b, fl=b"\0\0"): return i.encode() + ss(len(b)) + fl + b
def tag(v, body, flags=0, pad=16): return b"ID3" + bytes([v, 0, flags]) + ss(len(body) + pad) + body + bytes(pad)
audio = b"\xff\xfb\x90\x00" + bytes(200)
jpeg = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\xff"
pic = b"\0image/jpeg\0\x03c\0" + jpeg
title = b"\x01\xff\xfeT\0i\0"
def w(name, data): open(os.path.join(out, name), "wb").write(data)
body = (f4("APIC", ss(len(pic)) + unsync(pic), b"\0\x03") + f4("TIT2", unsync(title), b"\0\x02")
        + f4("TPE1", b"\x03A\0B\0C"))
w("unsync24-frames.mp3", tag(4, body, 0x80) + audio)
w("unsync23-tag.mp3", b"ID3\x03\x00\x80" + ss(len(unsync(f3("APIC", pic) + f3("TIT2", title))) + 4)
  + unsync(f3("APIC", pic) + f3("TIT2", title)) + bytes(4) + audio)
t = tag(4, f4("TIT2", b"\0Title"), 0x10, 0)
w("footer24.mp3", t + b"3DI" + t[3:10] + audio)
def plain(i, b): return i.encode() + be(len(b)) + b"\0\0" + b
w("plain-sizes24.mp3", tag(4, plain("TIT2", b"\0" + b"t" * 200) + plain("TALB", b"\0" + b"a" * 150)) + audio)
z = zlib.compress(b"\0Compressed title")
w("compressed23.mp3", tag(3, f3("TIT2", be(18) + z, b"\0\x80") + f3("TALB", b"\0Album")) + audio)
w("compressed24.mp3", tag(4, f4("TIT2", ss(18) + z, b"\0\x09") + f4("TXXX", b"\x09bad")) + audio)
frames = f3("TIT2", b"\0t")
w("exthdr23-crc.mp3", tag(3, be(10) + b"\x80\0" + be(16) + be(zlib.crc32(frames)) + frames, 0x40) + audio)
w("exthdr24-crc.mp3", tag(4, ss(15) + b"\x01\x70\0\x05" + bytes(5) + b"\x01\xd5" + f4("TIT2", b"\0t"), 0x40) + audio)
w("riff-upper.wav", b"RIFF" + (4 + 8 + 16 + 8 + 30).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little") + bytes(16)
  + b"ID3 " + (30).to_bytes(4, "little") + tag(3, f3("TIT2", b"\0w"), 0, 30 - 10 - 12))
PY

# Version 2.2 and unsynchronised tags, crafted.
printf 'ID3\x02\x00\x00\x00\x00\x00\x1aTT2\x00\x00\x05\x00TitleTP1\x00\x00\x04\x00AB\x00\x00' > "$out/v22.mp3"
printf 'ID3\x04\x00\x80\x00\x00\x00\x18PRIV\x00\x00\x00\x05\x00\x03\x00\x00\x00\x02\xff\x00\xe0\x41\x00' > "$out/unsync24.mp3"
