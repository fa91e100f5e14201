// Handing 10,000 files to the running player, as a second start with that many
// arguments does (each reaches AddToList), and dropping them on the window.
// Goal: the whole hand-off within 0.5 s of the window's time. Also the first
// opening of the list's drop-down with 10 and 50,000 entries.
//   build/bench/track_list_bench   (QT_QPA_PLATFORM=offscreen is set when unset)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "platform/hand_off_protocol.h"
#include "bench_window.h"
#include "player/file_names.h"
#include "player/ui/player_window.h"
#include "support/fake_media_device.h"

namespace {

using varlo::player::ui::PlayerWindow;

constexpr int kFiles = 10000;

// Names as a large collection has them: long shared folders, mixed case.
QStringList names(int count) {
  QStringList out;
  out.reserve(count);
  for (int i = 0; i < count; ++i)
    out << QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 - Track Title.mp3")
               .arg(i / 120)
               .arg(i / 12)
               .arg(i, 5, 10, QLatin1Char('0'));
  return out;
}

struct Window {
  Window() : window(varlo::bench::BenchPlayerWindow(folder.path(), device)) {}
  QTemporaryDir folder;
  varlo::platform::TFakeMediaDevice* device = nullptr;
  varlo::bench::BenchWindow window;
};

// A text as the running player gets it: encoded by the sender, decoded by
// the receiver, then handled as the receiver does.
void handOver(varlo::bench::BenchWindow& window, const QString& text) {
  std::u16string decoded;
  varlo::platform::DecodeHandOffText(varlo::platform::EncodeHandOffText(text.toStdU16String()),
                                     decoded);
  const QString got = QString::fromStdU16String(decoded);
  if (got.startsWith(QStringLiteral("play*"))) {
    const std::vector<varlo::player::TPlaylistEntry> files = window->expandSources({got.mid(5)});
    window.playback->add(files);
    if (!files.empty()) window.playback->load(varlo::player::FileNameText(files.front().Path));
    return;
  }
  window.playback->add(window->expandSources({got}));
  window->bringToFront();
}

void BM_HandOff10000Files(benchmark::State& state) {
  const QStringList files = names(kFiles);
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    state.ResumeTiming();
    // Each argument arrives as its own message, then the first one plays.
    for (const QString& f : files) handOver(w.window, f);
    handOver(w.window, QStringLiteral("play*") + files[0]);
    state.PauseTiming();
    if (w.window.playback->tracks()->count() != kFiles) state.SkipWithError("entries lost");
    w.window.reset();
    state.ResumeTiming();
  }
  state.counters["goal_s"] = 0.5;
}
BENCHMARK(BM_HandOff10000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Drop10000Files(benchmark::State& state) {
  const QStringList files = names(kFiles);
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    state.ResumeTiming();
    w.window->onFilesDropped(files);
    state.PauseTiming();
    if (w.window.playback->tracks()->count() != kFiles) state.SkipWithError("entries lost");
    w.window.reset();
    state.ResumeTiming();
  }
  state.counters["goal_s"] = 0.5;
}
BENCHMARK(BM_Drop10000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first opening of the track list's drop-down, shown, with 10 and 50,000
// entries: the user's click on a long list.
void BM_OpenTheList(benchmark::State& state) {
  const QStringList files = names(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    w.window->onFilesDropped(files);
    w.window->show();
    QApplication::processEvents();
    state.ResumeTiming();
    w.window->trackListBox()->showPopup();
    QApplication::processEvents();
    state.PauseTiming();
    w.window->trackListBox()->hidePopup();
    w.window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenTheList)->Arg(10)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
