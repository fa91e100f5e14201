// The track list with a collection of 50,000 tagged files, inside the player
// window as users meet it (shown, playing a song whose lyrics roll, the
// desktop's MPRIS view on the session bus when there is one). Run by
// bench/long_list_bench.sh on the files it makes, under Xvfb; prints RATIO
// lines with the least, median and greatest value over the rounds.
//   long-list-timings reading DIR [ROUNDS]   tags of DIR read on 1 thread against 2
//                                            (goal: 1 / 2 >= 1.6 x)
//   long-list-timings window DIR [ROUNDS]    the roll's frames while the tags of DIR
//                                            are read (goal: none later than 50 ms),
//                                            then, with DIR listed: opening the
//                                            drop-down and "Jump to track" (goal:
//                                            100 ms), each keystroke of a search
//                                            (30 ms), removing 1,000 chosen
//                                            entries (100 ms)
//   long-list-timings memory DIR             resident and proportional memory grown
//                                            by listing DIR, tags read and both lists
//                                            opened, per entry (goal: 1 KiB)
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_window.h"
#include "player/file_names.h"
#include "player/list_sources.h"
#include "player/track_list.h"
#include "player/track_search_model.h"
#include "player/ui/jump_to_track.h"
#include "player/ui/track_list_view.h"
#include "shell/mpris_service.h"
#include "spread.h"

using namespace varlo::bench;

namespace {

using varlo::player::TPlaylistEntry;
using varlo::player::TrackList;

constexpr std::int64_t kSongMs = 2'000'000'000;

double nowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Notes when a widget paints.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* w) : widget_(w) { w->installEventFilter(this); }
  ~PaintWatch() override {
    if (widget_) widget_->removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      painted = true;
      times.push_back(nowMs());
    }
    return false;
  }
  bool painted = false;
  std::vector<double> times;

 private:
  QPointer<QWidget> widget_;
};

// Milliseconds from the action to the end of the widget's next paint (the
// widget is found after the action, which may make it). An action that
// changes nothing on the screen counts until the events it posted are done.
double untilPainted(const std::function<void()>& action, const std::function<QWidget*()>& widget) {
  const double start = nowMs();
  action();
  QWidget* w = widget();
  if (!w) return -1;
  PaintWatch watch(w);
  QApplication::processEvents();
  const double handled = nowMs();
  // The paint ends inside the loop's pass that delivered it.
  while (!watch.painted && nowMs() - handled < 1000) QApplication::processEvents();
  return watch.painted ? watch.times.front() >= handled ? nowMs() - start : handled - start
                       : handled - start;
}

// The roll's ticks and the window's repaints (each flush of what changed to
// the screen), as times.
class FrameWatch : public QObject {
 public:
  explicit FrameWatch(varlo::player::ui::PlayerWindow* w) : window_(w) {
    w->installEventFilter(this);
    connect(w->tickTimer(), &varlo::player::ui::TickTimer::tick, this,
            [this] { ticks.push_back(nowMs()); });
  }
  ~FrameWatch() override {
    if (window_) window_->removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest) frames.push_back(nowMs());
    return false;
  }
  std::vector<double> ticks, frames;

 private:
  QPointer<QWidget> window_;
};

void typeInto(QWidget* w, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(w, &release);
}

void pressKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The MP3 files under the folder, as the player lists them.
std::vector<TPlaylistEntry> listed(BenchWindow& w, const QString& folder) {
  return w->expandSources({folder});
}

// Runs the event loop until every entry listed now has its tag read.
bool untilRead(TrackList& list, double timeoutMs = 600000) {
  long unread = 0;
  for (int i = 0; i < list.count(); ++i) unread += list.isRead(i) ? 0 : 1;
  if (unread == 0) return true;
  QEventLoop loop;
  // After the list's own handler, which applies what was read.
  auto delivered =
      QObject::connect(&list.reader(), &varlo::player::TrackInfoReader::infoRead, &loop,
                       [&](const std::vector<varlo::player::TTrackInfo>& infos) {
                         unread -= static_cast<long>(infos.size());
                         if (unread <= 0) loop.quit();
                       });
  QTimer::singleShot(static_cast<int>(timeoutMs), &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(delivered);
  return unread <= 0;
}

// A song with lyrics long enough to roll for the whole run.
std::string writeSong(const TempFolder& folder) {
  Bytes frames;
  frame23(frames, "TIT2", latin1Text("Lanterns on the river"));
  frame23(frames, "TPE1", latin1Text("The Varlo Lanterns"));
  Bytes lyrics = {0, 'e', 'n', 'g', 0};
  for (int i = 0; i < 60; ++i) append(lyrics, "Paper moons that softly shiver on the river\r\n");
  frame23(frames, "USLT", lyrics);
  Bytes file = tag(3, frames, 256);
  append(file, audio(64 * 1024));
  const std::string path = folder.File("song.mp3");
  writeFile(path, file);
  return path;
}

// The window as users meet it: shown, playing the song, the desktop's view
// of the player on the session bus when there is one.
struct Player {
  QTemporaryDir state;
  BenchWindow window;
  std::unique_ptr<varlo::shell::MprisService> desktop;
  varlo::platform::TFakeMediaDevice* device = nullptr;

  explicit Player(const std::string& song) {
    window = ShownWindow(state.path(), device);
    device->AddTrack(song, kSongMs);
    window.playback->add(QString::fromStdString(song));
    window.playback->playEntry(0);
    desktop = std::make_unique<varlo::shell::MprisService>(window.playback.get());
    if (QDBusConnection::sessionBus().isConnected()) desktop->registerOnBus();
    runFor(500);
  }
  ~Player() {
    desktop.reset();
    window.reset();
  }
  TrackList& tracks() { return *window.playback->tracks(); }
};

bool report(const std::string& what, const std::vector<double>& v, const char* unit, double goal,
            bool atLeast = false) {
  const Spread s = SpreadOf(v);
  const bool ok = atLeast ? s.median >= goal : s.median <= goal;
  std::printf("RATIO %-52s %.2f %s  (min %.2f, max %.2f; goal %s %g: %s)\n", what.c_str(), s.median,
              unit, s.min, s.max, atLeast ? ">=" : "<=", goal, ok ? "met" : "missed");
  std::fflush(stdout);
  return ok;
}

std::string thousands(long n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
    s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

// ---- tags read on 1 thread against 2 ----

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Wall milliseconds until every tag is read; what the window's thread and
// the whole process spent meanwhile is printed.
double readAll(const std::vector<TPlaylistEntry>& files, int threads) {
  TrackList list(nullptr, threads);
  const double start = nowMs(), cpu = processCpuSeconds(), mainCpu = ThreadCpuSeconds();
  list.add(files);
  const double added = nowMs();
  if (!untilRead(list)) std::puts("tags not read in time"), std::exit(1);
  const double wall = nowMs() - start;
  std::printf(
      "  %d thread(s): %.0f ms (listing %.0f ms), CPU %.0f ms, of it the window's thread %.0f ms\n",
      threads, wall, added - start, (processCpuSeconds() - cpu) * 1e3,
      (ThreadCpuSeconds() - mainCpu) * 1e3);
  return wall;
}

int reading(const QString& folder, int rounds) {
  const std::vector<TPlaylistEntry> files =
      varlo::player::ExpandListSources({varlo::player::FileNameBytes(folder)}).Files;
  // The files into the page cache first, as a collection played before, and
  // each way run once so that neither meets the heap's first growth.
  readAll(files, 2);
  readAll(files, 1);
  std::vector<double> one, two, speedUp;
  for (int r = 0; r < rounds; ++r) {
    double a, b;
    if (r % 2 == 0) {
      a = readAll(files, 1);
      b = readAll(files, 2);
    } else {
      b = readAll(files, 2);
      a = readAll(files, 1);
    }
    one.push_back(a), two.push_back(b), speedUp.push_back(a / b);
    std::printf("round %d: 1 thread %.0f ms, 2 threads %.0f ms\n", r + 1, a, b);
  }
  std::printf("tags of %s files: 1 thread %.0f ms, 2 threads %.0f ms (medians, %d rounds)\n",
              thousands(static_cast<long>(files.size())).c_str(), SpreadOf(one).median,
              SpreadOf(two).median, rounds);
  return report("tags read for the list, 1 thread / 2 threads", speedUp, "x", 1.6, true) ? 0 : 1;
}

// ---- the window with the list full ----

// The largest gap between the roll's frames over the stretch, and the frames.
struct Frames {
  double maxGap = 0, p99 = 0;
  int count = 0, late = 0;
};

Frames framesOf(const std::vector<double>& times, double from, double to) {
  Frames f;
  std::vector<double> gaps;
  double last = from;
  for (double t : times) {
    if (t < from || t > to) continue;
    gaps.push_back(t - last);
    last = t;
    ++f.count;
  }
  gaps.push_back(to - last);
  std::sort(gaps.begin(), gaps.end());
  f.maxGap = gaps.back();
  f.p99 = gaps[gaps.size() * 99 / 100];
  f.late =
      static_cast<int>(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 50; }));
  return f;
}

int windowRounds(const QString& folder, int rounds) {
  TempFolder songs("long-list");
  const std::string song = writeSong(songs);
  std::vector<double> idleGap, readGap, addMs, readMs, openBox, openJump, keyBox, keyJump,
      keyJumpHe, removeMs;
  int entries = 0;
  for (int r = 0; r < rounds; ++r) {
    Player p(song);
    FrameWatch roll(p.window.get());
    const double idleFrom = nowMs();
    runFor(2000);
    const Frames idle = framesOf(roll.frames, idleFrom, nowMs());
    const Frames idleTicks = framesOf(roll.ticks, idleFrom, nowMs());
    // Listing the folder holds the window; the tags are read after, beside the roll.
    double start = nowMs();
    p.window.playback->add(listed(p.window, folder));
    const double listedAt = nowMs();
    addMs.push_back(listedAt - start);
    if (!untilRead(p.tracks())) return std::puts("tags not read in time"), 1;
    const double readAt = nowMs();
    readMs.push_back(readAt - listedAt);
    const Frames reading = framesOf(roll.frames, listedAt, readAt);
    const Frames readingTicks = framesOf(roll.ticks, listedAt, readAt);
    // On X the roll draws each step as its tick comes, straight to the window
    // (no toolkit repaint to count); elsewhere each step is a repaint.
    const bool drawsAtTick = idle.count == 0;
    idleGap.push_back(drawsAtTick ? idleTicks.maxGap : idle.maxGap);
    readGap.push_back(drawsAtTick ? readingTicks.maxGap : reading.maxGap);
    entries = p.tracks().count();
    std::printf(
        "round %d: %d entries listed in %.0f ms, tags read in %.0f ms; roll's frames: idle %d, "
        "largest gap %.1f ms (99%% within %.1f, %d over 50 ms); while reading %d, largest gap "
        "%.1f ms (99%% within %.1f, %d over 50 ms); ticks: idle %d, largest gap %.1f ms; while "
        "reading %d, largest gap %.1f ms\n",
        r + 1, entries, listedAt - start, readAt - listedAt, idle.count, idle.maxGap, idle.p99,
        idle.late, reading.count, reading.maxGap, reading.p99, reading.late, idleTicks.count,
        idleTicks.maxGap, readingTicks.count, readingTicks.maxGap);

    QComboBox* box = p.window->trackListBox();
    // The drop-down, opened a few times (the first time lays the list out).
    for (int i = 0; i < 3; ++i) {
      openBox.push_back(
          untilPainted([box] { box->showPopup(); }, [box] { return box->view()->viewport(); }));
      // Typing in the open drop-down finds the first entry that holds it.
      QWidget* view = box->view();
      if (i == 0)
        for (QChar c : QStringLiteral("silver"))
          keyBox.push_back(
              untilPainted([view, c] { typeInto(view, c); },
                           [view] { return static_cast<QListView*>(view)->viewport(); }));
      box->hidePopup();
      runFor(200);
    }
    // "Jump to track", a search typed into it letter by letter, then cleared.
    varlo::player::ui::PlayerWindow* window = p.window.get();
    auto jumpView = [window] { return window->jumpDialog()->list()->viewport(); };
    openJump.push_back(untilPainted([window] { window->jumpToTrack(); }, jumpView));
    runFor(200);
    QLineEdit* field = window->jumpDialog()->searchField();
    for (const QString& query : {QStringLiteral("lantern river"), QStringLiteral("אהבה")}) {
      for (QChar c : query) {
        const double ms = untilPainted([field, c] { typeInto(field, c); }, jumpView);
        (query.front().unicode() < 0x80 ? keyJump : keyJumpHe).push_back(ms);
      }
      for (int i = 0; i < query.size(); ++i)
        keyJump.push_back(untilPainted([field] { pressKey(field, Qt::Key_Backspace); }, jumpView));
    }
    runFor(200);
    // 1,000 entries chosen across the list, then Delete.
    varlo::player::ui::TrackListView* list = window->jumpDialog()->list();
    QItemSelection chosen;
    const int rows = list->model()->rowCount();
    for (int i = 0; i < 1000; ++i) {
      const QModelIndex at = list->model()->index(static_cast<int>((i * 49L + 7) % rows), 0);
      chosen.select(at, at);
    }
    list->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    list->setCurrentIndex(list->model()->index(7, 0));
    list->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    runFor(200);
    const int before = p.tracks().count();
    removeMs.push_back(untilPainted([list] { pressKey(list, Qt::Key_Delete); }, jumpView));
    if (p.tracks().count() != before - 1000)
      std::printf("removal took %d entries, not 1,000\n", before - p.tracks().count());
    window->jumpDialog()->close();
    runFor(200);
    std::printf(
        "round %d: drop-down opened in %.1f, %.1f, %.1f ms; jump list opened in %.1f ms; "
        "1,000 entries removed in %.1f ms\n",
        r + 1, openBox[openBox.size() - 3], openBox[openBox.size() - 2], openBox.back(),
        openJump.back(), removeMs.back());
  }
  const std::string n = thousands(entries);
  Spread adding = SpreadOf(addMs), read = SpreadOf(readMs);
  std::printf(
      "%s entries: listing the folder %.0f ms (min %.0f, max %.0f), reading their tags "
      "%.0f ms (min %.0f, max %.0f)\n",
      n.c_str(), adding.median, adding.min, adding.max, read.median, read.min, read.max);
  std::printf("the roll's largest gap at rest: %.1f ms (min %.1f, max %.1f)\n",
              SpreadOf(idleGap).median, SpreadOf(idleGap).min, SpreadOf(idleGap).max);
  bool ok = true;
  ok &= report("roll's largest gap between steps while tags are read, ms", readGap, "ms", 50);
  ok &= report("drop-down opened, " + n + " entries, ms", openBox, "ms", 100);
  ok &= report("Jump to track opened, " + n + " entries, ms", openJump, "ms", 100);
  ok &= report("keystroke typed in the open drop-down, ms", keyBox, "ms", 30);
  ok &= report("keystroke of a Jump to track search, ms", keyJump, "ms", 30);
  ok &= report("keystroke of a Hebrew search, ms", keyJumpHe, "ms", 30);
  ok &= report("1,000 chosen entries removed, ms", removeMs, "ms", 100);
  // The slowest keystroke of all, beside the medians.
  std::vector<double> keys = keyJump;
  keys.insert(keys.end(), keyJumpHe.begin(), keyJumpHe.end());
  keys.insert(keys.end(), keyBox.begin(), keyBox.end());
  std::printf("slowest keystroke: %.1f ms\n", *std::max_element(keys.begin(), keys.end()));
  return ok ? 0 : 1;
}

// ---- memory ----

struct Memory {
  long rssKb = 0, pssKb = 0;
};

Memory memoryNow() {
  Memory m;
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Rss:", 0) == 0) m.rssKb = std::atol(line.c_str() + 4);
    if (line.rfind("Pss:", 0) == 0) m.pssKb = std::atol(line.c_str() + 4);
  }
  return m;
}

int memory(const QString& folder) {
  TempFolder songs("long-list");
  Player p(writeSong(songs));
  // What listing the folder itself leaves aside (the scan's names) is the
  // listing's, so the folder is read once before the count starts.
  std::vector<TPlaylistEntry> files = listed(p.window, folder);
  files.clear();
  files.shrink_to_fit();
  runFor(1000);
  const Memory before = memoryNow();
  p.window.playback->add(listed(p.window, folder));
  if (!untilRead(p.tracks())) return std::puts("tags not read in time"), 1;
  runFor(1000);
  const Memory read = memoryNow();
  QComboBox* box = p.window->trackListBox();
  box->showPopup();
  runFor(500);
  box->hidePopup();
  p.window->jumpToTrack();
  runFor(500);
  const Memory opened = memoryNow();
  const double n = p.tracks().count();
  std::printf(
      "%s entries: resident %ld kB before, %ld kB with tags read, %ld kB with both lists "
      "open; proportional %ld, %ld, %ld kB\n",
      thousands(static_cast<long>(n)).c_str(), before.rssKb, read.rssKb, opened.rssKb, before.pssKb,
      read.pssKb, opened.pssKb);
  bool ok = true;
  ok &= report("resident memory an entry, tags read, lists open, bytes",
               {(opened.rssKb - before.rssKb) * 1024.0 / n}, "B", 1024);
  ok &= report("proportional memory an entry, tags read, lists open, bytes",
               {(opened.pssKb - before.pssKb) * 1024.0 / n}, "B", 1024);
  report("resident memory an entry, tags read, bytes", {(read.rssKb - before.rssKb) * 1024.0 / n},
         "B", 1024);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: long-list-timings reading|window|memory DIR [ROUNDS]\n");
    return 2;
  }
  UseOffscreenPlatform();
  QApplication app(argc, argv);
  const std::string mode = argv[1];
  const QString folder = varlo::player::FileNameText(argv[2]);
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  if (mode == "reading") return reading(folder, rounds);
  if (mode == "window") return windowRounds(folder, rounds);
  if (mode == "memory") return memory(folder);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
