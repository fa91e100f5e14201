// Makes a music library for the batch benchmarks: COUNT MP3 files in folders of an
// album each (artist/album/NN title.mp3), tagged as taggers leave them: versions 2.3
// and 2.4 (a few 2.2), a dozen text frames, comments, user texts and URLs, lyrics
// (some timed), ratings and play counts; most with a cover of 8 to 64 KB, some with
// a second picture, some with none; a third with an ID3v1 tag; one album in six
// written in a Windows code page (Hebrew or Cyrillic) in 8-bit frames, as old Windows
// taggers did. The same COUNT and SEED make the same files.
//   make-bench-library FOLDER COUNT [SEED]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench_files.h"

using namespace varlo::bench;

namespace {

constexpr int kTracksPerAlbum = 12;

// A 2.2 frame: three-letter identifier and a 24-bit size.
void frame22(Bytes& to, const std::string& id, const Bytes& body) {
  append(to, id);
  const auto size = static_cast<std::uint32_t>(body.size());
  append(to, Bytes{std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size)});
  append(to, body);
}

// UTF-16 with a byte order mark, as 2.3 taggers write text that Latin-1 cannot hold.
Bytes utf16Text(const std::u16string& text) {
  Bytes b = {1, 0xFF, 0xFE};
  for (char16_t c : text) b.push_back(std::uint8_t(c)), b.push_back(std::uint8_t(c >> 8));
  b.push_back(0), b.push_back(0);
  return b;
}

// Bytes of a Windows code page (1255 Hebrew letters, 1251 Cyrillic) in a Latin-1 frame.
std::string codePageWords(std::mt19937& rng, bool hebrew, int words) {
  std::string s;
  for (int w = 0; w < words; ++w) {
    if (w) s += ' ';
    const int letters = 3 + static_cast<int>(rng() % 6);
    for (int k = 0; k < letters; ++k)
      s += static_cast<char>(hebrew ? 0xE0 + rng() % 27 : 0xE0 + rng() % 32);
  }
  return s;
}

std::string words(std::mt19937& rng, int count) {
  static const char* kWords[] = {"river", "night", "lantern", "slow",  "evening", "blue",
                                 "quiet", "road",  "summer",  "light", "north",   "song"};
  std::string s;
  for (int w = 0; w < count; ++w) {
    if (w) s += ' ';
    s += kWords[rng() % 12];
  }
  return s;
}

Bytes makeTag(std::mt19937& rng, int version, int track, const std::string& artist,
              const std::string& album, int codePage, const Bytes& cover, const Bytes& back) {
  Bytes frames;
  const auto text = [&](const std::string& id, const Bytes& body) {
    if (version == 2)
      frame22(frames, id.substr(0, 3), body);
    else
      frame(frames, version, id, body);
  };
  const bool hebrew = codePage == 1255;
  const std::string title = codePage ? codePageWords(rng, hebrew, 3) : words(rng, 3);
  if (version == 2) {
    text("TT2", latin1Text(title));
    text("TP1", latin1Text(artist));
    text("TAL", latin1Text(album));
    text("TRK", latin1Text(std::to_string(track)));
    text("TYE", latin1Text("1998"));
    text("TCO", latin1Text("(17)"));
    if (!cover.empty())
      text("PIC", [&] {
        Bytes b = {0, 'J', 'P', 'G', 3, 0};
        append(b, Bytes(cover.begin() + 19, cover.end()));
        return b;
      }());
    return frames;
  }
  text("TIT2", latin1Text(title));
  text("TPE1", latin1Text(artist));
  text("TALB", latin1Text(album));
  text("TRCK", latin1Text(std::to_string(track) + "/" + std::to_string(kTracksPerAlbum)));
  text("TPOS", latin1Text("1/1"));
  text(version == 4 ? "TDRC" : "TYER", latin1Text(std::to_string(1970 + rng() % 50)));
  text("TCON", latin1Text(rng() % 2 ? "Rock" : "(13)"));
  text("TPE2", latin1Text(artist));
  text("TCOM", codePage ? latin1Text(codePageWords(rng, hebrew, 2)) : latin1Text(words(rng, 2)));
  text("TENC", latin1Text("iTunes 12.9.4.102"));
  text("TSSE", latin1Text("LAME 3.100"));
  if (rng() % 2) text("TBPM", latin1Text(std::to_string(80 + rng() % 80)));
  if (rng() % 3 == 0) text("TIT3", utf16Text(u"Live at the \u00C9toile"));
  if (rng() % 4 == 0) text("TCOP", latin1Text("2001 Evening Records"));
  Bytes comm = {0, 'e', 'n', 'g', 0};
  append(comm, codePage ? codePageWords(rng, hebrew, 5) : words(rng, 6));
  text("COMM", comm);
  Bytes itunes = {0, 'e', 'n', 'g'};
  append(itunes, std::string("iTunNORM\0 00000A2B 00000B1C 00004E20", 37));
  text("COMM", itunes);
  for (const char* key : {"MusicBrainz Album Id", "REPLAYGAIN_TRACK_GAIN"}) {
    Bytes txxx = {0};
    append(txxx, std::string(key) + '\0' + std::to_string(rng()));
    text("TXXX", txxx);
  }
  if (rng() % 3 == 0) {
    Bytes wxxx = {0};
    append(wxxx, std::string("shop\0https://example.com/album/", 32) + std::to_string(rng()));
    text("WXXX", wxxx);
  }
  if (rng() % 4 == 0) {
    Bytes uslt = {0, 'e', 'n', 'g', 0};
    for (int line = 0; line < 20; ++line) append(uslt, words(rng, 7) + "\n");
    text("USLT", uslt);
  }
  if (rng() % 10 == 0) {
    Bytes sylt = {0, 'e', 'n', 'g', 2, 1, 0};
    for (int line = 0; line < 20; ++line) {
      append(sylt, words(rng, 5));
      sylt.push_back(0);
      append(sylt, be32(static_cast<std::uint32_t>(line * 4000)));
    }
    text("SYLT", sylt);
  }
  if (rng() % 3 == 0) {
    Bytes popm;
    append(popm, std::string("Windows Media Player 9 Series\0", 30));
    popm.push_back(static_cast<std::uint8_t>(rng() % 256));
    append(popm, be32(rng() % 100));
    text("POPM", popm);
  }
  if (rng() % 5 == 0) text("PCNT", be32(rng() % 500));
  if (rng() % 4 == 0) {
    Bytes priv;
    append(priv, std::string("WM/MediaClassPrimaryID\0", 23));
    priv.resize(priv.size() + 16, 0xBC);
    text("PRIV", priv);
  }
  if (!cover.empty()) text("APIC", cover);
  if (!back.empty()) text("APIC", back);
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make-bench-library FOLDER COUNT [SEED]\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const int count = std::atoi(argv[2]);
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 5u);
  // A few audio bodies shared by all files, with and without a VBR header.
  const Bytes audios[] = {audio(32 * 1024, true), audio(48 * 1024), audio(64 * 1024, true)};
  std::string artist, album;
  int codePage = 0, version = 3;
  for (int i = 0; i < count; ++i) {
    const int track = i % kTracksPerAlbum + 1;
    if (track == 1) {
      const int albumNo = i / kTracksPerAlbum;
      artist = "Artist " + std::to_string(albumNo / 3);
      album = "Album " + std::to_string(albumNo);
      codePage = albumNo % 6 == 5 ? (albumNo % 12 == 5 ? 1255 : 1251) : 0;
      version = albumNo % 20 == 7 ? 2 : albumNo % 2 ? 4 : 3;
      std::filesystem::create_directories(root / artist / album);
    }
    const unsigned kind = rng() % 10;
    const Bytes cover = kind == 0 ? Bytes{} : pictureBody(8 * 1024 + rng() % (56 * 1024), rng());
    const Bytes back = kind == 1 && version != 2 ? pictureBody(20 * 1024, rng()) : Bytes{};
    const Bytes frames = makeTag(rng, version, track, artist, album, codePage, cover, back);
    Bytes file = tag(version, frames, 256 + rng() % 2048);
    append(file, audios[rng() % 3]);
    if (i % 3 == 0) {
      Bytes v1(128, 0);
      v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
      for (std::size_t k = 0; k < 20 && k < artist.size(); ++k) v1[33 + k] = artist[k];
      append(file, v1);
    }
    char name[32];
    std::snprintf(name, sizeof name, "%02d track %d.mp3", track, i);
    writeFile((root / artist / album / name).string(), file);
  }
  return 0;
}
