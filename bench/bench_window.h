// What the benchmarks that drive the player window share: the offscreen
// platform without its chatter, a shown window playing on the silent device,
// and the main thread's CPU clock.
#pragma once

#include <time.h>

#include <QApplication>
#include <QString>
#include <cstdlib>
#include <memory>

#include "player/property_catalogue.h"
#include "player/playback.h"
#include "player/ui/player_window.h"
#include "support/fake_media_device.h"

namespace varlo::bench {

inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The offscreen platform (unless another is asked for) and no sound card; call
// before the application is made.
inline void UseOffscreenPlatform() {
  static QtMessageHandler previous = nullptr;
  // The offscreen platform says this once per shown window; it tells nothing here.
  previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(QStringLiteral("propagateSizeHints"))) return;
        if (previous) previous(type, context, message);
      });
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// A window and the playback it shows; the window goes first.
struct BenchWindow {
  std::unique_ptr<player::Playback> playback;
  std::unique_ptr<player::ui::PlayerWindow> window;
  player::ui::PlayerWindow* operator->() const { return window.get(); }
  player::ui::PlayerWindow* get() const { return window.get(); }
  void reset() {
    window.reset();
    playback.reset();
  }
  BenchWindow() = default;
  BenchWindow(BenchWindow&&) = default;
  BenchWindow& operator=(BenchWindow&& other) {
    reset();
    playback = std::move(other.playback);
    window = std::move(other.window);
    return *this;
  }
  ~BenchWindow() { reset(); }
};

// A window keeping its state in the folder, on the silent device, with no
// Wikipedia pictures (no network in a benchmark).
inline BenchWindow BenchPlayerWindow(const QString& stateFolder,
                                     platform::TFakeMediaDevice*& device) {
  BenchWindow w;
  auto fake = std::make_unique<platform::TFakeMediaDevice>();
  device = fake.get();
  w.playback = std::make_unique<player::Playback>(std::move(fake));
  w.window = std::make_unique<player::ui::PlayerWindow>(w.playback.get(), stateFolder);
  w.window->firstRun();
  auto& catalogue = w.window->catalogue();
  catalogue.SetChecked(catalogue.Table().FindByName(player::kDisplayWikiImages), false);
  return w;
}

// The same, shown at 900 x 600.
inline BenchWindow ShownWindow(const QString& stateFolder, platform::TFakeMediaDevice*& device) {
  BenchWindow w = BenchPlayerWindow(stateFolder, device);
  w->resize(900, 600);
  w->show();
  return w;
}

}  // namespace varlo::bench
