// The player under a Wayland compositor: sway's headless backend, a pointer
// added to its seat, the player started as the desktop starts it (the
// launcher), pictures of the screen by grim. The bars show while the pointer
// is over the window and hide when it leaves, from the window's enter and
// leave events alone; a later start with the activation token a launcher
// gets from the compositor brings the window forward.
//
// Wayland compositors refuse to run as root, and the suite may run as root:
// the program then stages what it runs in a folder of its own and goes on as
// an ordinary user (support/other_user.h).
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "shell_test_support.h"
#include "support/other_user.h"

namespace {
// The staged programs: the launcher in bin/, the player beside its fetch
// helper in lib/varlo-player/, as installed; the seat tool at the top.
std::string gStage;
}  // namespace

namespace varlo::shell::test {
namespace {

namespace fs = std::filesystem;
using varlo::test::RunCommand;
using varlo::test::ShellQuote;
using varlo::test::TempDir;

std::string Launcher() { return gStage + "/bin/varlo-player"; }
std::string SeatTool() { return gStage + "/wayland-seat-tool"; }

// A process started with its own environment and its output in a log.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& log) {
    std::vector<std::string> a = argv, e = env;
    std::vector<char*> av, ev;
    for (auto& s : a) av.push_back(s.data());
    av.push_back(nullptr);
    for (auto& s : e) ev.push_back(s.data());
    ev.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, av[0], &actions, nullptr, av.data(), ev.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!varlo::test::WaitUntil([this] { return !running(); }, 10000)) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

 private:
  pid_t pid_ = -1;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PlayerOnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = runtimeDir.Path();
    fs::create_directories(dir.File("home"));
    std::ofstream(dir.File("sway.config"))
        << "output HEADLESS-1 resolution 1024x768 position 0 0\n"
        // A window that asks with a valid token gets the focus, not only a mark.
        << "focus_on_window_activation focus\n"
        // Smaller than the screen, so that the pointer has somewhere else to
        // be; without a frame, so that the window's place is its content's.
        << "for_window [title=\".*\"] floating enable\n"
        << "default_border none\ndefault_floating_border none\n";
    sway_.emplace(std::vector<std::string>{"/usr/bin/sway", "-c", dir.File("sway.config")},
                  Env({"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                       "WLR_RENDERER=pixman"}),
                  dir.File("sway.log"));
    // The compositor names its sockets in the runtime folder once it runs.
    const bool up = varlo::test::WaitUntil(
        [&] {
          for (const auto& e : fs::directory_iterator(run_)) {
            const std::string name = e.path().filename();
            if (name.rfind("sway-ipc.", 0) == 0) swaySocket_ = e.path();
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
              display_ = name;
          }
          return (!swaySocket_.empty() && !display_.empty()) || !sway_->running();
        },
        30000);
    if (!up || !sway_->running()) {
      const std::string log = ReadFile(dir.File("sway.log"));
      // Only a machine that gives it no backend, renderer or buffers stops
      // the compositor; anything else is this test's or the program's fault.
      for (const char* cause : {"Unable to create backend", "Failed to create renderer",
                                "Failed to create allocator"})
        if (log.find(cause) != std::string::npos) GTEST_SKIP() << "sway cannot run here:\n" << log;
      std::string names;
      for (const auto& e : fs::directory_iterator(run_)) names += e.path().filename().string() + " ";
      FAIL() << "sway did not start (" << run_ << ": " << names << "):\n" << log;
    }
    // A headless compositor has no input devices: the seat gets a pointer.
    pointer_.emplace(std::vector<std::string>{SeatTool(), "pointer"}, Env(),
                     dir.File("pointer.log"));
    ASSERT_TRUE(varlo::test::WaitUntil(
        [&] { return ReadFile(dir.File("pointer.log")).find("ready") != std::string::npos; }))
        << ReadFile(dir.File("pointer.log"));
  }

  // The environment of a client of the compositor, plus extra.
  std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + dir.File("home"),
                                 "XDG_RUNTIME_DIR=" + run_, "LANG=C.UTF-8"};
    // Once the compositor runs: its own clients' variables.
    if (!display_.empty()) env.push_back("WAYLAND_DISPLAY=" + display_);
    if (!swaySocket_.empty()) env.push_back("SWAYSOCK=" + swaySocket_);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  std::string Shell(const std::string& command) {
    std::string prefix;
    for (const std::string& v : Env()) prefix += ShellQuote(v) + " ";
    std::string out;
    RunCommand("env -i " + prefix + command + " 2>&1", &out);
    return out;
  }

  QJsonDocument SwayJson(const std::string& what) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(Shell("swaymsg -r -t " + what)));
  }

  // The player's window as sway places it: its rectangle on the screen, and
  // whether it has the focus; nullopt before it is mapped.
  struct Placed {
    QRect Rect;
    bool Focused = false;
  };
  std::optional<Placed> PlayerWindow(pid_t pid) {
    std::optional<Placed> found;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
      if (node.value("pid").toInt() == pid && node.contains("window_rect")) {
        const QJsonObject r = node.value("rect").toObject(), w = node.value("window_rect").toObject();
        found = Placed{QRect(r.value("x").toInt() + w.value("x").toInt(),
                             r.value("y").toInt() + w.value("y").toInt(), w.value("width").toInt(),
                             w.value("height").toInt()),
                       node.value("focused").toBool()};
      }
      for (const char* list : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(list).toArray()) walk(child.toObject());
    };
    walk(SwayJson("get_tree").object());
    return found;
  }

  QString FocusedWorkspace() {
    for (const QJsonValue& w : SwayJson("get_workspaces").array())
      if (w.toObject().value("focused").toBool()) return w.toObject().value("name").toString();
    return {};
  }

  void MovePointer(QPoint to) {
    Shell("swaymsg seat - cursor set " + std::to_string(to.x()) + " " + std::to_string(to.y()));
  }

  QImage Screen() {
    const std::string file = dir.File("screen.png");
    fs::remove(file);
    Shell("grim " + ShellQuote(file));
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  }

  // A part of the window as the window draws it: the top bar or the roll.
  QImage Drawn(TPlayerProbe grab) {
    const std::string file = dir.File("drawn.png");
    fs::remove(file);
    const platform::TChannelBytes name(file.begin(), file.end());
    EXPECT_TRUE(
        platform::ChannelRequest(platform::PlayerSocketPath(), grab, name, nullptr, 30000));
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  }

  // Starts the player on track as the desktop does and waits until its
  // window is mapped and its start-up is over.
  void StartPlayer(const std::string& track) {
    player_.emplace(dir, Launcher());
    player_->Start({track}, PlayerEnv());
    ASSERT_TRUE(WaitUntil([&] {
      state_ = QueryState(1000);
      window_ = PlayerWindow(player_->Pid());
      return (state_ && state_->Int("started") == 1 && window_) || !player_->running();
    })) << "no window";
    ASSERT_TRUE(player_->running());
  }

  static bool Probe(TPlayerProbe request) {
    return platform::ChannelRequest(platform::PlayerSocketPath(), request, {}, nullptr, 30000);
  }

  bool BarsShown(bool shown) {
    return WaitUntil([&] {
      state_ = QueryState(1000);
      return state_ && state_->Int("topBarShown") == shown &&
             state_->Int("bottomBarShown") == shown;
    });
  }

  // The player's environment: Qt's own window frame would shift the
  // window's content, and sway draws none.
  std::vector<std::string> PlayerEnv() const {
    return Env({"QT_QPA_PLATFORM=wayland", "QT_WAYLAND_DISABLE_WINDOWDECORATION=1",
                "SDL_AUDIODRIVER=dummy"});
  }

  static QRect RectOf(const std::string& text) {
    int x = 0, y = 0, w = 0, h = 0;
    std::sscanf(text.c_str(), "%d %d %d %d", &x, &y, &w, &h);
    return QRect(x, y, w, h);
  }

  // Pixels that differ between two pictures of one size; -1 for other sizes.
  static int Differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }

  TempDir dir;
  // Short: the compositor's socket paths must fit a socket address.
  struct ShortFolder {
    ShortFolder() {
      char name[] = "/tmp/vw-XXXXXX";
      if (::mkdtemp(name)) path = name;
    }
    ~ShortFolder() {
      if (!path.empty()) fs::remove_all(path);
    }
    const std::string& Path() const { return path; }
    std::string path;
  } runtimeDir;
  varlo::test::ScopedEnv runtime{"XDG_RUNTIME_DIR", runtimeDir.Path()};
  std::string run_, swaySocket_, display_;
  std::optional<Process> sway_, pointer_;
  // The player, ended before the compositor; its state and window as last
  // asked.
  std::optional<PlayerProcess> player_;
  std::optional<PlayerState> state_;
  std::optional<Placed> window_;
};

TEST_F(PlayerOnWayland, BarsFollowThePointerAndALaterStartBringsTheWindowForward) {
  const std::string track = dir.File("track.mp3");
  ASSERT_TRUE(varlo::test::MakeMp3(track, 60.0));
  StartPlayer(track);
  if (HasFatalFailure()) return;
  std::optional<PlayerState>& state = state_;
  std::optional<Placed>& window = window_;
  PlayerProcess& player = *player_;
  const QRect topBar = RectOf(state->Values.at("topBar"));
  const QPoint inside = window->Rect.center();
  const QPoint outside(5, 5);
  ASSERT_FALSE(window->Rect.contains(outside));

  const auto barsShown = [&](bool shown) { return BarsShown(shown); };
  // On the screen where the window shows its top bar, what the bar draws.
  const auto topBarOnScreen = [&] {
    return Screen().copy(topBar.translated(window->Rect.topLeft()));
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    MovePointer(inside);
    ASSERT_TRUE(barsShown(true));
    const QImage drawn = Drawn(probeGrabTopBar);
    QImage shown;
    // The compositor shows the window's next frame a moment later.
    EXPECT_TRUE(WaitUntil([&] { return Differing(shown = topBarOnScreen(), drawn) == 0; }))
        << Differing(shown, drawn) << " pixels differ";

    MovePointer(outside);
    ASSERT_TRUE(barsShown(false));
    EXPECT_TRUE(WaitUntil([&] { return Differing(topBarOnScreen(), drawn) > 0; }));
  }

  // Elsewhere, on a workspace of its own, the user starts the player again
  // from a launcher, which hands on the token the compositor gave it.
  Shell("swaymsg workspace 2");
  ASSERT_TRUE(WaitUntil([&] { return FocusedWorkspace() == QStringLiteral("2"); }));
  const int fronts = state->Int("front");
  std::string token = Shell(SeatTool() + " token");
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  ASSERT_FALSE(token.empty());
  PlayerProcess second(dir, Launcher());
  second.Start({}, Env({"XDG_ACTIVATION_TOKEN=" + token}));
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(WaitUntil([&] {
    window = PlayerWindow(player.Pid());
    return FocusedWorkspace() == QStringLiteral("1") && window && window->Focused;
  })) << "the window did not come forward";
  state = QueryState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->Int("front"), fronts + 1);
  EXPECT_EQ(player.Close(), 0);
}

// The credits roll on a surface of the player's own over its window: the
// compositor shows there what the window draws, in its place, also after the
// roll's area grows as the bars hide; the text moves while the song plays and
// stays while it is paused.
TEST_F(PlayerOnWayland, TheRollShowsWhatTheWindowDrawsWhereItDrawsIt) {
  const std::string track = dir.File("track.mp3");
  ASSERT_TRUE(varlo::test::MakeMp3(track, 60.0));
  // Lyrics for the credits (the details have a panel of their own).
  std::string lyrics;
  for (int i = 1; i <= 30; ++i) lyrics += "Line " + std::to_string(i) + " of the song\n";
  ASSERT_EQ(RunCommand("id3v2 --USLT " + ShellQuote(lyrics) + " " + ShellQuote(track)), 0);
  StartPlayer(track);
  if (HasFatalFailure()) return;
  std::optional<PlayerState>& state = state_;
  const QRect window = window_->Rect;
  MovePointer(window.center());
  ASSERT_TRUE(BarsShown(true));
  MovePointer(QPoint(5, 5));
  ASSERT_TRUE(BarsShown(false));
  QRect roll = RectOf(state->Values.at("roll"));
  const auto rollOnScreen = [&] { return Screen().copy(roll.translated(window.topLeft())); };
  const QImage before = rollOnScreen();
  EXPECT_TRUE(WaitUntil([&] { return Differing(rollOnScreen(), before) > 0; }))
      << "the credits stand still";

  ASSERT_TRUE(Probe(probePlayPause));
  ASSERT_TRUE(WaitUntil([&] {
    state = QueryState(1000);
    return state && state->Int("playing") == 0;
  }));
  roll = RectOf(state->Values.at("roll"));
  const QImage drawn = Drawn(probeGrabRoll);
  ASSERT_FALSE(drawn.isNull());
  // Some of the lyrics show: the picture is not all one colour.
  int inked = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) inked += drawn.pixel(x, y) != drawn.pixel(0, 0);
  EXPECT_GT(inked, 500) << "no lyrics in the roll";
  QImage shown;
  // The compositor shows the surface's last step a moment later.
  EXPECT_TRUE(WaitUntil([&] { return Differing(shown = rollOnScreen(), drawn) == 0; }))
      << Differing(shown, drawn) << " pixels differ";

  ASSERT_TRUE(Probe(probePlayPause));
  EXPECT_TRUE(WaitUntil([&] { return Differing(rollOnScreen(), drawn) > 0; }))
      << "the credits do not move on";
  EXPECT_EQ(player_->Close(), 0);
}

// A note that stands over the credits (the lyrics' new timing) is seen over
// them, not hidden under the roll's own surface.
TEST_F(PlayerOnWayland, TheLyricsShiftNoteIsSeenOverTheCredits) {
  const std::string track = dir.File("song.mp3");
  ASSERT_TRUE(varlo::test::MakeMp3(track, 60.0));
  std::ofstream(dir.File("song.lrc")) << "[00:00.50]First line\n[00:02.00]Second line\n"
                                         "[00:04.00]Third line\n[00:06.00]Fourth line\n";
  StartPlayer(track);
  if (HasFatalFailure()) return;
  std::optional<PlayerState>& state = state_;
  ASSERT_TRUE(Probe(probeLyricsSooner));
  ASSERT_TRUE(WaitUntil([&] {
    state = QueryState(1000);
    return state && state->Int("shiftNoteShown") == 1;
  }));
  const QRect note = RectOf(state->Values.at("shiftNote"));
  ASSERT_TRUE(note.intersects(RectOf(state->Values.at("roll"))));
  // Its dark ground on the screen, where the credits' light one would be if
  // the note lay under them.
  int dark = 0, all = 0;
  EXPECT_TRUE(WaitUntil([&] {
    // The note shows for two seconds after each shift; a slow machine gets
    // more of them.
    Probe(probeLyricsSooner);
    const QImage shown = Screen().copy(note.translated(window_->Rect.topLeft()));
    dark = all = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x, ++all) dark += qGray(shown.pixel(x, y)) < 110;
    return all > 0 && dark * 2 > all;
  })) << dark << " dark pixels of " << all;
  EXPECT_EQ(player_->Close(), 0);
}

}  // namespace
}  // namespace varlo::shell::test

namespace {

// Copies the programs the test runs into a folder any user can reach, and
// goes on as an ordinary user when run as root.
bool stage(const std::string& root) {
  namespace fs = std::filesystem;
  const std::string program = root + "/lib/varlo-player";
  fs::create_directories(root + "/bin");
  fs::create_directories(program);
  const auto copy = [](const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  };
  copy(VARLO_LAUNCHER_EXE, root + "/bin/varlo-player");
  copy(VARLO_PLAYER_EXE, program + "/varlo-player");
  const std::string fetch = fs::path(VARLO_PLAYER_EXE).parent_path() / "varlo-web-fetch";
  if (fs::exists(fetch)) copy(fetch, program + "/varlo-web-fetch");
  copy(VARLO_SEAT_TOOL, root + "/wayland-seat-tool");
  if (!varlo::test::CanActAsAnyUser()) return true;
  const uid_t user = varlo::test::PlainUser();
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (::chown(e.path().c_str(), user, user) != 0) return false;
  if (::chown(root.c_str(), user, user) != 0 || ::chmod(root.c_str(), 0755) != 0) return false;
  // Every folder above must let the user through.
  if (!varlo::test::CanReach(user, root + "/bin/varlo-player")) return false;
  return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  char folder[] = "/tmp/varlo-wayland-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  gStage = folder;
  int rc = 1;
  if (stage(gStage)) {
    // QImage reads the screen's pictures; it needs an application, no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  } else {
    std::fprintf(stderr, "cannot stage the programs for an ordinary user\n");
  }
  std::filesystem::remove_all(gStage);
  return rc;
}
