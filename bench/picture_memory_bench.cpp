// Peak memory of reading a tag that holds one large picture, as the player
// reads it (the tag object with its picture views), beside TagLib reading the
// same file. Each side runs in a fresh process of its own, whose peak resident
// size the kernel reports. Goal: at most the picture's size plus 10 MB.
//   picture_memory_bench [--mb N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_files.h"
#include "tags/picture_frame.h"
#include "tags/tag_facade.h"

using namespace varlo::bench;

namespace {

constexpr double kMB = 1024.0 * 1024.0;

// What the child reads; it touches every picture byte so that nothing stays lazy.
int childRead(const std::string& side, const std::string& path) {
  std::size_t sum = 0;
  if (side == "varlo") {
    varlo::tags::TID3v2 tag;
    tag.SetFileName(path);
    tag.Open();
    auto* picture = varlo::tags::TID3PictureFrame::Find(&tag, varlo::tags::ptCoverFront);
    if (!picture) return 2;
    for (std::uint8_t b : picture->Data()) sum += b;
  } else if (side == "taglib") {
    TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Average);
    if (!file.ID3v2Tag()) return 2;
    const auto& list = file.ID3v2Tag()->frameListMap()["APIC"];
    if (list.isEmpty()) return 2;
    auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(list.front());
    if (!picture) return 2;
    const TagLib::ByteVector data = picture->picture();
    for (char b : data) sum += static_cast<std::uint8_t>(b);
  }
  return sum == 1 ? 3 : 0;  // keeps the sum alive
}

// Peak resident size of a fresh run of this program as the given child, in MB.
double peakOf(const char* self, const std::string& side, const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(self, self, "--child", side.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the %s child failed\n", side.c_str());
    return -1;
  }
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--child")) return childRead(argv[2], argv[3]);
  int mb = 50;
  if (argc == 3 && !std::strcmp(argv[1], "--mb")) mb = std::atoi(argv[2]);

  TempFolder dir("memory");
  const std::string path = dir.File("big-picture.mp3");
  {
    Bytes frames;
    frame23(frames, "TIT2", latin1Text("A song with a big cover"));
    frame23(frames, "APIC", pictureBody(static_cast<std::size_t>(mb) * 1024 * 1024));
    Bytes file = tag(3, frames, 2048);
    append(file, audio(256 * 1024));
    writeFile(path, file);
  }
  const double idle = peakOf(argv[0], "none", path);
  const double varlo = peakOf(argv[0], "varlo", path);
  const double taglib = peakOf(argv[0], "taglib", path);
  if (idle < 0 || varlo < 0 || taglib < 0) return 1;
  const double goal = mb + 10.0;
  std::printf("Peak memory reading a tag with a %d MB picture (the program alone: %.1f MB)\n", mb,
              idle);
  std::printf("  varlo %.1f MB, TagLib %.1f MB\n", varlo, taglib);
  std::printf("RATIO %-40s %.2f x TagLib  (goal: peak <= %.0f MB: %s)\n",
              "peak memory with a large picture", varlo / taglib, goal,
              varlo <= goal ? "met" : "MISSED");
  return varlo <= goal ? 0 : 1;
}
