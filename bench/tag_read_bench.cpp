// Tag reading against TagLib, run alternately on the same generated files:
// a corpus of 2,000 tagged MP3 files (goal: at most 0.6 x TagLib's CPU time),
// and one tag of 100,000 frames of one identifier (goal: at most 0.7 x
// TagLib's, growing linearly from a tenth of the frames: at most 10.5 x the
// time for 10 x the frames), whose reading may peak at 3 x the tag's size
// plus 10 MB. Each ratio is printed with its least, median and greatest
// value over the rounds.
//   tag_read_bench [--files N] [--frames N] [--rounds N]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_files.h"
#include "spread.h"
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

// The least any reader that holds the tag does, with no tag library: the tag
// read into memory of its own and its frame headers walked (2.3 sizes), each
// frame's place kept in a list. How its time grows with the frames is what the
// machine's caches allow.
void readBare(const std::vector<std::string>& files) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> places;
  std::size_t seen = 0;
  for (const auto& f : files) {
    const int fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::uint8_t header[10];
    if (pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)) {
      const std::size_t size = (std::size_t{header[6]} << 21) | (std::size_t{header[7]} << 14) |
                               (std::size_t{header[8]} << 7) | header[9];
      std::unique_ptr<std::uint8_t[]> tag(new std::uint8_t[size]);
      if (pread(fd, tag.get(), size, 10) == static_cast<ssize_t>(size)) {
        places.clear();
        for (std::size_t at = 0; at + 10 <= size && tag[at] != 0;) {
          const std::size_t length = (std::size_t{tag[at + 4]} << 24) |
                                     (std::size_t{tag[at + 5]} << 16) |
                                     (std::size_t{tag[at + 6]} << 8) | tag[at + 7];
          std::uint32_t id = 0;
          std::memcpy(&id, tag.get() + at, sizeof id);
          places.emplace_back(at, (std::uint64_t{id} << 32) | length);
          at += 10 + length;
        }
        seen += places.size();
      }
    }
    close(fd);
  }
  if (seen == 0) std::puts("the bare walk read nothing");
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

// The audio after the tag of many frames.
constexpr std::size_t kManyFramesAudio = 64 * 1024;

std::string makeManyFrames(const TempFolder& dir, int count, const std::string& name) {
  Bytes frames;
  for (int k = 0; k < count; ++k) {
    Bytes body = {0};
    append(body, "key " + std::to_string(k) + '\0' + "value");
    frame23(frames, "TXXX", body);
  }
  Bytes file = tag(3, frames, 1024);
  append(file, audio(kManyFramesAudio));
  const std::string path = dir.File(name + "-many-frames.mp3");
  writeFile(path, file);
  return path;
}

double cpu(const Times& t) { return t.user + t.sys; }

// Both sides' CPU times, round by round, measured alternately.
struct Rounds {
  std::vector<double> varlo, taglib;
  std::vector<double> Ratios() const {
    std::vector<double> r;
    for (std::size_t i = 0; i < varlo.size(); ++i) r.push_back(varlo[i] / taglib[i]);
    return r;
  }
};

Rounds compare(const char* what, int rounds, const std::function<void()>& varlo,
               const std::function<void()>& taglib, const char* names = "varlo\0TagLib") {
  Rounds result;
  std::vector<double> vw, tw;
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
    result.varlo.push_back(cpu(v));
    result.taglib.push_back(cpu(t));
    vw.push_back(v.wall), tw.push_back(t.wall);
  }
  const char* second = names + std::strlen(names) + 1;
  std::printf("%s\n  %s CPU %.1f ms (wall %.1f ms), %s CPU %.1f ms (wall %.1f ms)\n", what, names,
              median(result.varlo) * 1e3, median(vw) * 1e3, second, median(result.taglib) * 1e3,
              median(tw) * 1e3);
  return result;
}

bool report(const char* name, const Spread& s, const char* peer, double goal) {
  const bool ok = s.median <= goal;
  std::printf("RATIO %-52s %.2f x %s  (min %.2f, max %.2f; goal <= %.1f: %s)\n", name, s.median,
              peer, s.min, s.max, goal, ok ? "met" : "missed");
  return ok;
}

// The peak resident size of this process so far, in bytes: the high-water
// mark of its own memory, which unlike ru_maxrss leaves out the parent's
// memory a child held between fork and exec.
long highWaterMark() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(status);
  return kb < 0 ? -1 : kb * 1024;
}

// The peak resident size of a fresh run of this program that reads the file
// once with one side ("varlo", "taglib") or not at all ("none"), in bytes.
long peakOf(const char* self, const char* side, const std::string& path) {
  std::fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(self, self, "--peak-child", side, path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char text[64] = {};
  std::size_t got = 0;
  for (ssize_t n;
       got + 1 < sizeof text && (n = read(fds[0], text + got, sizeof text - 1 - got)) > 0;)
    got += static_cast<std::size_t>(n);
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return std::atol(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--peak-child")) {
    const std::vector<std::string> one = {argv[3]};
    if (!std::strcmp(argv[2], "varlo")) readVarlo(one);
    if (!std::strcmp(argv[2], "taglib")) readTagLib(one);
    std::printf("%ld\n", highWaterMark());
    return 0;
  }
  int fileCount = 2000, frameCount = 100000, rounds = 7;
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
    const Rounds r = compare(
        what.c_str(), rounds, [&] { readVarlo(files); }, [&] { readTagLib(files); });
    ok &= report("read a corpus of tagged files, CPU", SpreadOf(r.Ratios()), "TagLib", 0.6);
  }
  if (frameCount >= 10) {
    const std::vector<std::string> small = {makeManyFrames(dir, frameCount / 10, "small")};
    const std::vector<std::string> large = {makeManyFrames(dir, frameCount, "large")};
    const std::string what = "Reading one tag of " + std::to_string(frameCount / 10) + " and of " +
                             std::to_string(frameCount) + " TXXX frames";
    std::printf("%s\n", what.c_str());
    const Rounds s = compare(
        "  the smaller", rounds, [&] { readVarlo(small); }, [&] { readTagLib(small); });
    const Rounds l = compare(
        "  the larger", rounds, [&] { readVarlo(large); }, [&] { readTagLib(large); });
    ok &= report("read a tag of many frames of one id, CPU", SpreadOf(l.Ratios()), "TagLib", 0.7);
    std::vector<double> taglibGrowth;
    for (std::size_t i = 0; i < l.taglib.size(); ++i)
      taglibGrowth.push_back(l.taglib[i] / s.taglib[i]);
    std::printf("  10 x the frames: TagLib takes %.1f x the time\n", SpreadOf(taglibGrowth).median);
    // One read of the smaller tag lasts too short a time to measure alone:
    // each side of a round reads kGrowthReads files, the two sizes alternated.
    // They are copies, each read once, as a scan of a folder reads its files:
    // one file read again and again would keep the smaller tag, and its copy
    // in the page cache, in the core's second-level cache, which no read of a
    // file met for the first time finds.
    constexpr int kGrowthReads = 20;
    std::vector<std::string> smallCopies, largeCopies;
    for (int k = 0; k < kGrowthReads; ++k) {
      smallCopies.push_back(dir.File("small-copy" + std::to_string(k) + ".mp3"));
      largeCopies.push_back(dir.File("large-copy" + std::to_string(k) + ".mp3"));
      std::filesystem::copy_file(small[0], smallCopies.back());
      std::filesystem::copy_file(large[0], largeCopies.back());
    }
    const Rounds g = compare(
        "  20 copies of each read once, the larger against the smaller", rounds,
        [&] { readVarlo(largeCopies); }, [&] { readVarlo(smallCopies); }, "larger\0smaller");
    ok &= report("CPU for 10 x the frames of one id", SpreadOf(g.Ratios()), "CPU for 1 x", 10.5);
    const Rounds bare = compare(
        "  a bare read and walk of the same copies, no tag library", rounds,
        [&] { readBare(largeCopies); }, [&] { readBare(smallCopies); }, "larger\0smaller");
    std::printf("  10 x the frames: the bare read and walk takes %.1f x the time\n",
                SpreadOf(bare.Ratios()).median);
    // The same file read 20 times over, for comparison.
    const std::vector<std::string> smallRepeated(kGrowthReads, small[0]);
    const std::vector<std::string> largeRepeated(kGrowthReads, large[0]);
    const Rounds again = compare(
        "  one file of each read 20 times over", rounds, [&] { readVarlo(largeRepeated); },
        [&] { readVarlo(smallRepeated); }, "larger\0smaller");
    const Rounds bareAgain = compare(
        "  the bare read and walk of one file 20 times over", rounds,
        [&] { readBare(largeRepeated); }, [&] { readBare(smallRepeated); }, "larger\0smaller");
    std::printf("  10 x the frames, one file read over and over: %.1f x the time, the bare read "
                "and walk %.1f x\n",
                SpreadOf(again.Ratios()).median, SpreadOf(bareAgain.Ratios()).median);
    // Peak memory of a fresh process that reads the larger tag, less that of
    // one that reads nothing, in alternated rounds; the goal, 3 x the tag's
    // size plus 10 MB, is the peer.
    const double tagBytes =
        static_cast<double>(std::filesystem::file_size(large[0]) - kManyFramesAudio);
    const double budget = 3 * tagBytes + 10e6;
    std::vector<double> peaks, taglibPeaks, peakRatios;
    for (int r = 0; r < rounds; ++r) {
      const char* order[] = {"none", "varlo", "taglib"};
      if (r % 2) std::swap(order[1], order[2]);
      long got[3] = {};
      for (int k = 0; k < 3; ++k) got[k] = peakOf(argv[0], order[k], large[0]);
      const long none = got[0];
      const long varloPeak = (r % 2 ? got[2] : got[1]) - none;
      const long taglibPeak = (r % 2 ? got[1] : got[2]) - none;
      peaks.push_back(varloPeak / 1e6);
      taglibPeaks.push_back(taglibPeak / 1e6);
      peakRatios.push_back(varloPeak / budget);
    }
    std::printf("  peak memory while reading: varlo %.1f MB, TagLib %.1f MB, tag %.1f MB\n",
                median(peaks), median(taglibPeaks), tagBytes / 1e6);
    ok &= report("peak memory reading a tag of many frames", SpreadOf(peakRatios),
                 "(3 x tag + 10 MB)", 1.0);
  }
  return ok ? 0 : 1;
}
