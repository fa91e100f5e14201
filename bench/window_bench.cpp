// The player window's tick and track loading, on the offscreen platform with
// the fake media device. The tick must stay under 1% of one core at the
// default scroll speed, and a paused player must not tick at all.
//   QT_QPA_PLATFORM=offscreen build/bench/window_bench   (main sets it when unset)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_window.h"
#include "tags/content_frames.h"
#include "tags/tag_facade.h"

namespace {

using varlo::platform::TFakeMediaDevice;
using varlo::player::ui::PlayerWindow;

// Long enough that no benchmark reaches the end of the track.
constexpr std::int64_t kTrackMs = 2'000'000'000;

// Valid MPEG 1 Layer III frame headers with filler, as a track's audio.
std::vector<char> audio(std::size_t bytes) {
  std::vector<char> a(bytes, 0x55);
  for (std::size_t p = 0; p + 4 <= bytes; p += 417) {
    a[p] = static_cast<char>(0xFF), a[p + 1] = static_cast<char>(0xFB);
    a[p + 2] = static_cast<char>(0x90), a[p + 3] = 0x64;
  }
  return a;
}

// A JPEG of noise, which does not compress, grown until it passes the size.
QByteArray jpegOfAtLeast(int bytes) {
  QRandomGenerator rng(3);
  for (int side = 256;; side += 64) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) image.setPixel(x, y, rng.generate() | 0xFF000000u);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    if (out.size() >= bytes) return out;
  }
}

// A tagged track (title, album, band, lyrics and the picture as its front cover).
void writeTrack(const std::string& path, const QByteArray& picture) {
  {
    std::ofstream f(path, std::ios::binary);
    const auto a = audio(200'000);
    f.write(a.data(), static_cast<std::streamsize>(a.size()));
  }
  varlo::tags::TID3v2 tag;
  tag.SetFileName(path);
  tag.Open();
  tag.SetWriteEncodingAs(varlo::tags::ifeUTF_16);
  tag.Texts().SetTitle(u"Benchmark Title");
  tag.Texts().SetAlbum(u"Benchmark Album");
  tag.Texts().SetBand(u"Benchmark Band");
  auto* lyrics = varlo::tags::TID3ContentFrame::FindOrCreate(&tag, varlo::tags::fiUnsyncedLyrics);
  lyrics->SetLanguage("eng");
  std::u16string text;
  for (int i = 0; i < 40; ++i)
    text += u"A line of lyrics to scroll, number " + std::u16string(1, u'0' + i % 10) + u"\r\n";
  lyrics->SetText(text);
  if (!picture.isEmpty())
    tag.Images().Pictures().CoverFront().Assign(
        reinterpret_cast<const std::uint8_t*>(picture.constData()),
        static_cast<std::size_t>(picture.size()));
  tag.Commit();
}

// A shown window in a folder of its own, with the fake device, playing a tagged track.
struct PlayingWindow {
  QTemporaryDir dir;
  varlo::bench::BenchWindow window;
  TFakeMediaDevice* device = nullptr;
  QString track;

  explicit PlayingWindow(const QByteArray& picture = {}) {
    window = varlo::bench::ShownWindow(dir.path(), device);
    track = QDir(dir.path()).filePath(QStringLiteral("track.mp3"));
    writeTrack(QFile::encodeName(track).toStdString(), picture);
    device->AddTrack(QFile::encodeName(track).toStdString(), kTrackMs);
    window.playback->add(track);
    window.playback->playEntry(0);
    QApplication::processEvents();
  }

  // The tick interval that the speed bar gives now.
  int interval() const { return 200 - 2 * window->speedBar()->position(); }
};

// Counts every event the application delivers.
struct EventCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent*) override {
    ++count;
    return false;
  }
};

// Runs the event loop for ms, counting the window's ticks.
int runEventLoop(PlayerWindow& window, int ms) {
  int ticks = 0;
  auto connection = QObject::connect(window.tickTimer(), &varlo::player::ui::TickTimer::tick,
                                     [&ticks] { ++ticks; });
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(connection);
  return ticks;
}

void reportTickCost(benchmark::State& state, double cpuSeconds, int interval) {
  const double perTick = cpuSeconds / static_cast<double>(state.iterations());
  state.counters["interval_ms"] = interval;
  state.counters["core_pct_at_default_speed"] = 100.0 * perTick / (interval / 1000.0);
}

// The handler alone, as the timer calls it: scroll step, position bar, end check.
void BM_Tick(benchmark::State& state) {
  PlayingWindow w;
  const int interval = w.interval();
  const double start = varlo::bench::ThreadCpuSeconds();
  for (auto _ : state) {
    w.device->Advance(interval);
    w.window->onTick();
  }
  reportTickCost(state, varlo::bench::ThreadCpuSeconds() - start, interval);
}
BENCHMARK(BM_Tick);

// The handler plus the repaint it causes (the labels move one pixel).
void BM_TickAndPaint(benchmark::State& state) {
  PlayingWindow w;
  const int interval = w.interval();
  const double start = varlo::bench::ThreadCpuSeconds();
  for (auto _ : state) {
    w.device->Advance(interval);
    w.window->onTick();
    QApplication::processEvents();
  }
  reportTickCost(state, varlo::bench::ThreadCpuSeconds() - start, interval);
}
BENCHMARK(BM_TickAndPaint);

// Wall-clock seconds of the real event loop while playing, then while paused:
// the share of one core each takes, and the ticks per second.
void eventLoopShare(benchmark::State& state, bool paused) {
  PlayingWindow w;
  if (paused) w.window->transportButtons()->click(varlo::player::ui::btPause);
  // Paints still pending from the load are not the steady state.
  QApplication::processEvents();
  auto advance = QObject::connect(w.window->tickTimer(), &varlo::player::ui::TickTimer::tick,
                                  [&w] { w.device->Advance(w.interval()); });
  int ticks = 0;
  double cpu = 0, wall = 0;
  EventCounter events;
  qApp->installEventFilter(&events);
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const double start = varlo::bench::ThreadCpuSeconds();
    ticks += runEventLoop(*w.window.get(), 1000);
    cpu += varlo::bench::ThreadCpuSeconds() - start;
    wall += clock.nsecsElapsed() * 1e-9;
  }
  QObject::disconnect(advance);
  qApp->removeEventFilter(&events);
  state.counters["ticks_per_s"] = ticks / wall;
  // Each second of measuring costs the loop itself three events.
  state.counters["events_per_s"] = events.count / wall;
  state.counters["core_pct"] = 100.0 * cpu / wall;
  state.counters["timer_running"] = w.window->tickTimer()->running() ? 1 : 0;
}

void BM_EventLoopPlaying(benchmark::State& state) { eventLoopShare(state, false); }
BENCHMARK(BM_EventLoopPlaying)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_EventLoopPaused(benchmark::State& state) { eventLoopShare(state, true); }
BENCHMARK(BM_EventLoopPaused)->Iterations(3)->Unit(benchmark::kMillisecond);

// The timed roll as its timer drives it (every 33 ms) while the song plays, with a line every
// 4 s: timed by line, and with each word timed, the line being sung lit word by word. The two
// side by side: the words must not make the roll dearer.
void followLyrics(benchmark::State& state, bool words) {
  PlayingWindow w;
  std::string lrc;
  for (int t = 2; t < 3600; t += 4) {
    const std::string line =
        (t / 4) % 2 ? "Lanterns drift along the river, line " : "\xD7\xA4\xD7\xA0\xD7\xA1\xD7\x99\xD7\x9D "
                                                               "\xD7\xA2\xD7\x9C \xD7\x94\xD7\xA0\xD7\x94\xD7\xA8, line ";
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d.00]", t / 60, t % 60);
    lrc += stamp;
    std::int64_t ms = t * 1000;
    std::size_t from = 0;
    const std::string text = line + std::to_string(t);
    while (from < text.size()) {
      std::size_t to = text.find(' ', from);
      if (to == std::string::npos) to = text.size();
      if (words) {
        std::snprintf(stamp, sizeof stamp, "<%02d:%02d.%02d>", static_cast<int>(ms / 60000),
                      static_cast<int>(ms / 1000 % 60), static_cast<int>(ms / 10 % 100));
        lrc += stamp;
        ms += 500;
      }
      lrc += text.substr(from, to - from) + (to < text.size() ? " " : "");
      from = to + 1;
    }
    lrc += "\n";
  }
  const QString path = QDir(w.dir.path()).filePath(QStringLiteral("track.lrc"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(lrc.data(), static_cast<qint64>(lrc.size()));
  file.close();
  w.window.playback->load(w.track);
  QApplication::processEvents();
  if (!w.window->isLyricsTimed()) state.SkipWithError("the lyrics are not timed");
  constexpr int kFollowMs = 33;
  const double start = varlo::bench::ThreadCpuSeconds();
  for (auto _ : state) {
    w.device->Advance(kFollowMs);
    w.window->followLyrics();
    QApplication::processEvents();
  }
  const double perStep = (varlo::bench::ThreadCpuSeconds() - start) / state.iterations();
  state.counters["core_pct"] = 100.0 * perStep / (kFollowMs / 1000.0);
}

void BM_FollowTimedLines(benchmark::State& state) { followLyrics(state, false); }
BENCHMARK(BM_FollowTimedLines)->Iterations(3000);

void BM_FollowTimedWords(benchmark::State& state) { followLyrics(state, true); }
BENCHMARK(BM_FollowTimedWords)->Iterations(3000);

// Loading a track whose tag holds a picture of about 500 KB.
void BM_LoadFileWith500KBPicture(benchmark::State& state) {
  const QByteArray picture = jpegOfAtLeast(500 * 1024);
  PlayingWindow w(picture);
  for (auto _ : state) {
    w.window.playback->load(w.track);
    QApplication::processEvents();
  }
  state.counters["picture_KB"] = picture.size() / 1024.0;
  state.counters["file_KB"] = static_cast<double>(QFile(w.track).size()) / 1024.0;
}
BENCHMARK(BM_LoadFileWith500KBPicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  varlo::bench::UseOffscreenPlatform();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
