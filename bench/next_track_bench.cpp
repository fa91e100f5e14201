// Next with 50,000 entries in the list, the tracks in a folder of 50,000
// entries, against Next with 10 entries in a folder of 10 (goal: at most 1.1 x
// the CPU time). A step is what a user and the desktop meet: the window's Next
// with the new track's loading and painting, and the metadata the desktop's
// media widget asks for the new track. The sides are measured alternately;
// each ratio is printed with its least, median and greatest value.
//   next_track_bench [--entries N] [--steps N] [--rounds N]
#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_window.h"
#include "shell/mpris_service.h"
#include "spread.h"

using namespace varlo::bench;

namespace {

using varlo::platform::TFakeMediaDevice;
using varlo::player::ui::PlayerWindow;

constexpr std::int64_t kTrackMs = 180'000;

// A music folder: a tagged track under `count` names (links to one file, so
// that 50,000 cost no disk) and a cover beside them, last changed a minute ago
// as a folder the user is not filling.
std::vector<std::string> makeFolder(const TempFolder& root, const std::string& name, int count) {
  const std::string folder = root.File(name);
  std::filesystem::create_directories(folder);
  Bytes frames;
  frame23(frames, "TIT2", latin1Text("A title of some length"));
  frame23(frames, "TPE1", latin1Text("The Varlo Lanterns"));
  frame23(frames, "TALB", latin1Text("Evening Sketches"));
  Bytes lyrics = {0, 'e', 'n', 'g', 0};
  for (int i = 0; i < 30; ++i) append(lyrics, "A line of the song to roll upward\r\n");
  frame23(frames, "USLT", lyrics);
  Bytes file = tag(3, frames, 1024);
  append(file, audio(64 * 1024));
  std::vector<std::string> tracks;
  char entry[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(entry, sizeof entry, "/track %05d.mp3", i);
    tracks.push_back(folder + entry);
    if (i == 0)
      writeFile(tracks[0], file);
    else if (::link(tracks[0].c_str(), tracks.back().c_str()) != 0)
      std::perror("link"), std::exit(1);
  }
  QImage cover(64, 64, QImage::Format_RGB32);
  cover.fill(0x1F3A5F);
  cover.save(QString::fromStdString(folder + "/cover.jpg"), "JPEG");
  const timespec old[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
  ::utimensat(AT_FDCWD, folder.c_str(), old, 0);
  return tracks;
}

// A shown window with the silent device whose list holds the folder's tracks,
// and the desktop's view of it.
struct Side {
  varlo::bench::BenchWindow window;
  std::unique_ptr<varlo::shell::MprisService> desktop;
  TFakeMediaDevice* device = nullptr;

  Side(const std::string& stateFolder, const std::vector<std::string>& tracks) {
    window = ShownWindow(QString::fromStdString(stateFolder), device);
    for (const std::string& t : tracks) {
      device->AddTrack(t, kTrackMs);
      window.playback->add(QString::fromStdString(t));
    }
    desktop = std::make_unique<varlo::shell::MprisService>(window.playback.get());
    step();
  }

  // Next; after the last entry, the first again.
  void step() {
    varlo::player::Playback& playback = *window.playback;
    if (playback.fileIndex() + 1 >= playback.tracks()->count())
      playback.playEntry(0);
    else
      playback.next();
    QApplication::processEvents();
    if (desktop->Metadata().isEmpty()) std::puts("no metadata for the track"), std::exit(1);
    device->ClearCalls();
  }

  double Steps(int steps) {
    // Coming back to this folder reads it once (the other side's folder was
    // read last); that one listing is not a Next's cost.
    step();
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < steps; ++i) step();
    return ThreadCpuSeconds() - start;
  }
};

}  // namespace

int main(int argc, char** argv) {
  UseOffscreenPlatform();
  int entries = 50000, steps = 200, rounds = 9;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--entries")) entries = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--steps")) steps = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
  }
  entries = std::max(entries, 1), steps = std::max(steps, 1), rounds = std::max(rounds, 1);
  QApplication app(argc, argv);
  TempFolder root("next");
  Side few(root.File("state-few"), makeFolder(root, "few", 10));
  Side many(root.File("state-many"), makeFolder(root, "many", entries));
  std::vector<double> fewCpu, manyCpu, ratios;
  for (int r = 0; r < rounds; ++r) {
    double f, m;
    if (r % 2 == 0) {
      f = few.Steps(steps);
      m = many.Steps(steps);
    } else {
      m = many.Steps(steps);
      f = few.Steps(steps);
    }
    fewCpu.push_back(f), manyCpu.push_back(m), ratios.push_back(m / f);
  }
  std::printf("Next and the new track's metadata, %d steps a round, %d rounds\n", steps, rounds);
  std::printf("  10 entries: %.2f ms a step; %d entries: %.2f ms a step\n",
              SpreadOf(fewCpu).median * 1e3 / steps, entries,
              SpreadOf(manyCpu).median * 1e3 / steps);
  const Spread s = SpreadOf(ratios);
  const bool ok = s.median <= 1.1;
  const std::string what = "Next with " + std::to_string(entries) + " entries in list and folder, CPU";
  std::printf("RATIO %-52s %.2f x 10 entries  (min %.2f, max %.2f; goal <= 1.1: %s)\n",
              what.c_str(), s.median, s.min, s.max, ok ? "met" : "missed");
  return ok ? 0 : 1;
}
