// Reading, committing and picture stripping measured against TagLib on the
// same files, with the ratios printed at the end.
#include <benchmark/benchmark.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tags/picture_stripping.h"
#include "tags/tag_facade.h"
#include "tags/text_frames.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Most significant byte first, as ID3v2.3 stores frame sizes: 0x00012345 gives 00 01 23 45.
Bytes be32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// The tag header's size keeps seven bits per byte with the top bit clear: 500,000 (0x7A120) gives
// 00 1E 42 20, and only sizes below 2^28 survive.
Bytes syncSafe(std::uint32_t v) {
  return {std::uint8_t((v >> 21) & 0x7F), std::uint8_t((v >> 14) & 0x7F),
          std::uint8_t((v >> 7) & 0x7F), std::uint8_t(v & 0x7F)};
}

void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

// A ten-byte v2.3 frame header (the id's bytes, the body's big-endian size, two zero flag bytes)
// followed by the body; the id is written as given, so it must have four characters.
void frame23(Bytes& to, const std::string& id, const Bytes& body) {
  append(to, Bytes(id.begin(), id.end()));
  append(to, be32(static_cast<std::uint32_t>(body.size())));
  append(to, {0, 0});
  append(to, body);
}

// Valid MPEG 1 Layer III frames (128 kbit/s, 44.1 kHz), so both libraries find audio.
Bytes audio(std::size_t bytes) {
  // Each frame is 417 bytes, an unpadded frame's length at this rate (144 × 128000 / 44100,
  // rounded down). Whole frames are appended, so the result can pass `bytes` by up to 416: 100 KB
  // gives 246 frames, 102,582 bytes. The fixed seed writes the same bytes on every run.
  Bytes a;
  std::mt19937 rng(7);
  while (a.size() < bytes) {
    Bytes f(417);
    for (auto& b : f) b = static_cast<std::uint8_t>(rng());
    f[0] = 0xFF, f[1] = 0xFB, f[2] = 0x90, f[3] = 0x64;
    append(a, f);
  }
  return a;
}

// Twenty text frames, each an encoding byte of 0 and its text, with short values for the year,
// track and language ids, then an optional APIC frame of `coverBytes` random bytes behind JPEG's
// first three bytes.
Bytes tag23(std::size_t coverBytes) {
  Bytes body;
  const char* ids[] = {"TIT2", "TALB", "TPE1", "TPE2", "TCOM", "TCON", "TCOP",
                       "TENC", "TEXT", "TIT1", "TIT3", "TKEY", "TLAN", "TMED",
                       "TOAL", "TOPE", "TPUB", "TRCK", "TSRC", "TYER"};
  for (const char* id : ids) {
    std::string text = std::string("Value of ") + id + " in a tag";
    if (std::string(id) == "TYER") text = "2014";
    if (std::string(id) == "TRCK") text = "3/12";
    if (std::string(id) == "TLAN") text = "eng";
    Bytes b = {0};
    append(b, Bytes(text.begin(), text.end()));
    frame23(body, id, b);
  }
  if (coverBytes) {
    // The explicit length 19 keeps the embedded NULs; built from the literal alone, the string
    // would end at its first NUL.
    std::string head = std::string("\0image/jpeg\0\3cover\0", 19);
    Bytes b(head.begin(), head.end());
    std::mt19937 rng(3);
    Bytes jpeg(coverBytes);
    for (auto& x : jpeg) x = static_cast<std::uint8_t>(rng());
    jpeg[0] = 0xFF, jpeg[1] = 0xD8, jpeg[2] = 0xFF;
    append(b, jpeg);
    frame23(body, "APIC", b);
  }
  // 1 KB of zero padding after the frames; a reader meets a zero id there, and the padding counts
  // in the header's size.
  append(body, Bytes(1024, 0));
  // "ID3", version 3, revision 0 and no flags, then the syncsafe size of frames plus padding,
  // which leaves out these ten header bytes.
  Bytes t = {'I', 'D', '3', 3, 0, 0};
  append(t, syncSafe(static_cast<std::uint32_t>(body.size())));
  append(t, body);
  return t;
}

void writeFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The inputs, built once in a folder named after the process id: plain has the text tag only,
// cover adds a 500 KB picture, and big is the cover tag filled out with audio to about 10 MB.
// bigWork and copyTarget are scratch paths the benchmarks overwrite.
struct Files {
  std::string dir, plain, cover, big, bigWork, copyTarget;
  Files() {
    dir = (fs::temp_directory_path() / ("varlo-bench-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    plain = dir + "/plain.mp3";
    cover = dir + "/cover.mp3";
    big = dir + "/big.mp3";
    bigWork = dir + "/big-work.mp3";
    copyTarget = dir + "/copy.mp3";
    // One audio buffer serves plain and cover, so only their tags differ.
    Bytes a = audio(100 * 1024);
    Bytes p = tag23(0);
    append(p, a);
    writeFile(plain, p);
    Bytes c = tag23(500 * 1024);
    append(c, a);
    writeFile(cover, c);
    Bytes b = tag23(500 * 1024);
    append(b, audio(10 * 1024 * 1024 - b.size()));
    writeFile(big, b);
  }
  ~Files() { fs::remove_all(dir); }
};

// Built on the first call and destroyed at exit, after all benchmarks; main calls it first, so no
// timing includes the file writes.
Files& files() {
  static Files f;
  return f;
}

// One tag object is reopened by name each iteration; asking for the title keeps the read from
// being optimised away.
void OursRead(benchmark::State& state, const std::string& path) {
  varlo::tags::TID3v2 tag;
  for (auto _ : state) {
    tag.SetFileName(path);
    tag.Open();
    benchmark::DoNotOptimize(tag.Texts().Title());
    tag.Close();
  }
}

// A fresh File each iteration, with fast audio properties; title and frame count are both asked
// for.
void TagLibRead(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    TagLib::MPEG::File f(path.c_str(), true, TagLib::AudioProperties::Fast);
    benchmark::DoNotOptimize(f.ID3v2Tag()->title());
    benchmark::DoNotOptimize(f.ID3v2Tag()->frameList().size());
  }
}

void BM_ReadTextTag_Varlo(benchmark::State& s) { OursRead(s, files().plain); }
void BM_ReadTextTag_TagLib(benchmark::State& s) { TagLibRead(s, files().plain); }
void BM_ReadCoverTag_Varlo(benchmark::State& s) { OursRead(s, files().cover); }
void BM_ReadCoverTag_TagLib(benchmark::State& s) { TagLibRead(s, files().cover); }

// Each commit rewrites plain.mp3; the title's last letter cycles through 26 letters, so iteration
// 27 writes "Title a" again.
void BM_CommitInPlace_Varlo(benchmark::State& state) {
  varlo::tags::TID3v2 tag;
  int i = 0;
  for (auto _ : state) {
    tag.SetFileName(files().plain);
    tag.Open();
    tag.Texts().SetTitle(u"Title " + std::u16string(1, char16_t(u'a' + (i++ % 26))));
    tag.Commit();
    tag.Close();
  }
}

void BM_CommitInPlace_TagLib(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    // false skips reading audio properties; the save writes only ID3v2, keeps other tags and stays
    // at version 2.3.
    TagLib::MPEG::File f(files().plain.c_str(), false);
    f.ID3v2Tag()->setTitle(TagLib::String("Title ") + TagLib::String(char('a' + (i++ % 26))));
    f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
           TagLib::File::DoNotDuplicate);
  }
}

// The untimed copy restores the 500 KB cover, so every strip starts from the same file and only
// the strip itself is timed.
void BM_StripPictures10MB_Varlo(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(files().big, files().bigWork, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    varlo::tags::TID3Controller tag;
    varlo::tags::StripPictureFrames(tag, files().bigWork);
  }
}

// Removing the target untimed makes every timed copy create a new file.
void BM_CopyFile10MB(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(files().copyTarget);
    state.ResumeTiming();
    fs::copy_file(files().big, files().copyTarget, fs::copy_options::overwrite_existing);
  }
}

// The same copy, made the way a safe rewrite must: beside the file, then
// renamed over it (the file system then flushes and frees the old blocks).
void BM_CopyAndReplace10MB(benchmark::State& state) {
  // Untimed, bigWork is reset and the temporary removed, since a copy without options fails on an
  // existing target; the timed part is the copy beside the file and the rename over it.
  const std::string temp = files().bigWork + ".tmp";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(files().big, files().bigWork, fs::copy_options::overwrite_existing);
    fs::remove(temp);
    state.ResumeTiming();
    fs::copy_file(files().big, temp);
    fs::rename(temp, files().bigWork);
  }
}

// A title edit in a 10 MB file whose 500 KB tag area still fits: rebuilt
// beside the file and renamed over it, as a kill must not tear a long write.
void BM_CommitLargeTag10MB_Varlo(benchmark::State& state) {
  // Copied once before the loop, so each commit edits the working copy the last iteration left.
  fs::copy_file(files().big, files().bigWork, fs::copy_options::overwrite_existing);
  varlo::tags::TID3v2 tag;
  int i = 0;
  for (auto _ : state) {
    tag.SetFileName(files().bigWork);
    tag.Open();
    tag.Texts().SetTitle(u"Title " + std::u16string(1, char16_t(u'a' + (i++ % 26))));
    tag.Commit();
    tag.Close();
  }
}

// The same edit with TagLib, which writes the tag area in place.
void BM_CommitLargeTag10MB_TagLib(benchmark::State& state) {
  // The same single starting copy as the varlo side, so both edit equal files.
  fs::copy_file(files().big, files().bigWork, fs::copy_options::overwrite_existing);
  int i = 0;
  for (auto _ : state) {
    TagLib::MPEG::File f(files().bigWork.c_str(), false);
    f.ID3v2Tag()->setTitle(TagLib::String("Title ") + TagLib::String(char('a' + (i++ % 26))));
    f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
           TagLib::File::DoNotDuplicate);
  }
}

BENCHMARK(BM_ReadTextTag_Varlo);
BENCHMARK(BM_ReadTextTag_TagLib);
BENCHMARK(BM_ReadCoverTag_Varlo);
BENCHMARK(BM_ReadCoverTag_TagLib);
BENCHMARK(BM_CommitInPlace_Varlo);
BENCHMARK(BM_CommitInPlace_TagLib);
BENCHMARK(BM_CommitLargeTag10MB_Varlo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitLargeTag10MB_TagLib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripPictures10MB_Varlo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFile10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndReplace10MB)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's real time per iteration, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps only per-iteration runs, not aggregates, keyed by name; a later run of the same name
  // replaces the earlier. Times come in each benchmark's own unit, nanoseconds or milliseconds.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration)
        times[r.benchmark_name()] = r.GetAdjustedRealTime() / double(1);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  files();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  auto ratio = [&](const char* what, const std::string& a, const std::string& b, double unitA = 1,
                   double unitB = 1) {
    // A line is printed only when both benchmarks ran, so a filter that drops either side skips
    // it; the unit factors let pairs in different units compare.
    if (t.count(a) && t.count(b))
      std::printf("%-52s %.2f\n", what, (t[a] * unitA) / (t[b] * unitB));
  };
  std::printf("\nRatios (below 1: this library is faster)\n");
  ratio("read, 20 text frames: varlo / TagLib", "BM_ReadTextTag_Varlo", "BM_ReadTextTag_TagLib");
  ratio("read, 20 text frames + 500 KB cover: varlo / TagLib", "BM_ReadCoverTag_Varlo",
        "BM_ReadCoverTag_TagLib");
  ratio("read with cover / read without (varlo)", "BM_ReadCoverTag_Varlo", "BM_ReadTextTag_Varlo");
  ratio("commit in place: varlo / TagLib", "BM_CommitInPlace_Varlo", "BM_CommitInPlace_TagLib");
  ratio("commit of a 500 KB tag that fits, 10 MB: varlo / TagLib", "BM_CommitLargeTag10MB_Varlo",
        "BM_CommitLargeTag10MB_TagLib");
  ratio("picture strip of 10 MB / one copy of the file", "BM_StripPictures10MB_Varlo",
        "BM_CopyFile10MB");
  ratio("picture strip of 10 MB / copy and rename over the file", "BM_StripPictures10MB_Varlo",
        "BM_CopyAndReplace10MB");
  // The folder of inputs is removed afterwards, when the static Files is destroyed after main
  // returns.
  benchmark::Shutdown();
  return 0;
}
