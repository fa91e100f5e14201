// Tag reading against TagLib, run alternately on the same generated files:
// a corpus of 2,000 tagged MP3 files (goal: at most 0.6 x TagLib's time), and
// one tag of 10,000 frames of one identifier (goal: at most 2 x TagLib's).
//   tag_read_bench [--files N] [--frames N] [--rounds N]
#include <sys/resource.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "tags/tag_facade.h"
#include "tags/text_frames.h"

using namespace varlo::bench;

namespace {

struct Times {
  double wall = 0, user = 0, sys = 0;
};

double seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

Times measure(const std::function<void()>& work) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  getrusage(RUSAGE_SELF, &after);
  return {std::chrono::duration<double>(end - start).count(),
          seconds(after.ru_utime) - seconds(before.ru_utime),
          seconds(after.ru_stime) - seconds(before.ru_stime)};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// What a player asks of a file: the tag's frames, the title, the length.
void readVarlo(const std::vector<std::string>& files) {
  varlo::tags::TID3v2 tag;
  std::size_t seen = 0;
  for (const auto& f : files) {
    tag.SetFileName(f);
    tag.Open();
    seen += tag.FrameCount() + tag.Texts().Title().size() + tag.FileInfo().LengthInSec();
    tag.Close();
  }
  if (seen == 0) std::puts("varlo read nothing");
}

void readTagLib(const std::vector<std::string>& files) {
  std::size_t seen = 0;
  for (const auto& f : files) {
    TagLib::MPEG::File file(f.c_str(), true, TagLib::AudioProperties::Fast);
    if (TagLib::ID3v2::Tag* t = file.ID3v2Tag()) seen += t->frameList().size() + t->title().size();
    if (file.audioProperties()) seen += file.audioProperties()->lengthInSeconds();
  }
  if (seen == 0) std::puts("TagLib read nothing");
}

// Tags as taggers leave them: 2.3 and 2.4, a dozen or two text frames, a
// comment, user texts, every third a 300 KB cover; audio with and without a VBR
// header; some with an ID3v1 tag at the end.
std::vector<std::string> makeCorpus(const TempFolder& dir, int count) {
  const char* ids[] = {"TIT2", "TPE1", "TALB", "TRCK", "TCON", "TPE2", "TCOM", "TPOS",
                       "TENC", "TSSE", "TCOP", "TPUB", "TIT3", "TOPE", "TLAN", "TBPM",
                       "TKEY", "TMED", "TOAL", "TSRC", "TEXT", "TIT1", "TPE3", "TFLT"};
  std::mt19937 rng(11);
  std::vector<std::string> files;
  const Bytes cover = pictureBody(300 * 1024);
  for (int i = 0; i < count; ++i) {
    const int version = i % 2 ? 4 : 3;
    Bytes frames;
    const int texts = 8 + static_cast<int>(rng() % 17);
    for (int k = 0; k < texts; ++k)
      frame(frames, version, ids[k],
            latin1Text(std::string(ids[k]) + " value of track " + std::to_string(i)));
    frame(frames, version, version == 4 ? "TDRC" : "TYER", latin1Text("2014"));
    Bytes comm = {0, 'e', 'n', 'g', 0};
    append(comm, "A comment on track " + std::to_string(i));
    frame(frames, version, "COMM", comm);
    for (int k = 0; k < 2; ++k) {
      Bytes txxx = {0};
      append(txxx, std::string("KEY") + std::to_string(k) + '\0' + "user value");
      frame(frames, version, "TXXX", txxx);
    }
    if (i % 3 == 0) frame(frames, version, "APIC", cover);
    Bytes file = tag(version, frames, 512 + rng() % 4096);
    append(file, audio(32 * 1024 + rng() % (64 * 1024), i % 2 == 0));
    if (i % 3 == 0) {
      Bytes v1(128, 0);
      v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
      append(file, v1);
    }
    files.push_back(dir.File("track" + std::to_string(i) + ".mp3"));
    writeFile(files.back(), file);
  }
  return files;
}

std::string makeManyFrames(const TempFolder& dir, int count) {
  Bytes frames;
  for (int k = 0; k < count; ++k) {
    Bytes body = {0};
    append(body, "key " + std::to_string(k) + '\0' + "value");
    frame23(frames, "TXXX", body);
  }
  Bytes file = tag(3, frames, 1024);
  append(file, audio(64 * 1024));
  const std::string path = dir.File("many-frames.mp3");
  writeFile(path, file);
  return path;
}

// Runs both sides alternately and prints the medians and their ratio.
double compare(const char* what, int rounds, const std::function<void()>& varlo,
               const std::function<void()>& taglib) {
  std::vector<double> vw, tw, vs, ts;
  varlo();  // both warm: page cache, allocator, first-use tables
  taglib();
  for (int r = 0; r < rounds; ++r) {
    Times v, t;
    if (r % 2 == 0) {
      v = measure(varlo);
      t = measure(taglib);
    } else {
      t = measure(taglib);
      v = measure(varlo);
    }
    vw.push_back(v.wall), tw.push_back(t.wall), vs.push_back(v.sys), ts.push_back(t.sys);
  }
  const double ratio = median(vw) / median(tw);
  std::printf("%s\n  varlo %.1f ms (system %.1f ms), TagLib %.1f ms (system %.1f ms)\n", what,
              median(vw) * 1e3, median(vs) * 1e3, median(tw) * 1e3, median(ts) * 1e3);
  return ratio;
}

bool report(const char* name, double ratio, double goal) {
  const bool ok = ratio <= goal;
  std::printf("RATIO %-40s %.2f x TagLib  (goal <= %.1f: %s)\n", name, ratio, goal,
              ok ? "met" : "MISSED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int fileCount = 2000, frameCount = 10000, rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--files")) fileCount = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--frames")) frameCount = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
  }
  TempFolder dir("read");
  bool ok = true;
  if (fileCount > 0) {
    const auto files = makeCorpus(dir, fileCount);
    const std::string what = "Reading " + std::to_string(fileCount) + " tagged files";
    const double r = compare(
        what.c_str(), rounds, [&] { readVarlo(files); }, [&] { readTagLib(files); });
    ok &= report("read a corpus of tagged files", r, 0.6);
  }
  if (frameCount > 0) {
    const std::vector<std::string> one = {makeManyFrames(dir, frameCount)};
    const std::string what = "Reading one tag of " + std::to_string(frameCount) + " TXXX frames";
    const double r = compare(
        what.c_str(), std::max(1, rounds / 2), [&] { readVarlo(one); }, [&] { readTagLib(one); });
    ok &= report("read a tag of many frames of one id", r, 2.0);
  }
  return ok ? 0 : 1;
}
