// The program's body: a later start hands its files to the running player and
// ends; the first start builds the windows and plays the files named on its
// command line.
#include "shell/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/app_folders.h"
#include "platform/hand_off_protocol.h"
#include "player/ui/about_box.h"
#include "player/ui/file_names.h"
#include "player/ui/player_window.h"
#include "shell/after_first_paint.h"
#include "shell/associations.h"
#include "shell/command_line.h"
#include "shell/desktop_entry.h"
#include "shell/desktop_notifier.h"
#include "shell/display_check.h"
#include "shell/hand_off.h"
#include "shell/mpris_service.h"
#include "shell/signal_closer.h"
#include "shell/startup_tracks.h"
#include "shell/varlo_application.h"
#include "shell/window_bindings.h"

namespace {

// The running player has another working folder, so paths travel whole.
QStringList absolutePaths(const std::vector<std::string>& args) {
  QStringList out;
  for (const std::string& a : args) {
    // Made absolute on the bytes: Qt's file classes would lose those that are not UTF-8.
    std::error_code error;
    const std::string absolute = a.empty() ? a : std::filesystem::absolute(a, error).string();
    const QString path = varlo::player::ui::FileNameText(error ? a : absolute);
    out << (path.isEmpty() ? path : QDir::cleanPath(path));
  }
  return out;
}

// What needs no display: --make-default, and handing the files to a running
// player. Answers the exit status, or -1 when this start must become the player.
int runWithoutDisplay(int argc, char** argv, const varlo::shell::TCommandLine& command,
                      const QStringList& files) {
  using namespace varlo;
  QCoreApplication core(argc, argv);
  core.setApplicationName(QStringLiteral("VarloPlayer"));
  shell::RegisterAssociationOnce();
  int rc = -1;
  if (command.MakeDefault) {
    if (shell::MakeDefaultApplication()) {
      std::cout << "VarloPlayer is now the default player of MP3 files (audio/mpeg).\n";
      rc = 0;
    } else {
      std::cerr << "varlo-player: cannot write "
                << QFile::encodeName(shell::MimeAppsPath()).toStdString() << "\n";
      rc = 1;
    }
  } else {
    if (shell::HandOffToRunningInstance(files)) {
      rc = 0;
      std::cout << "VarloPlayer is already running for this user; "
                << (files.isEmpty() ? std::string("brought its window forward.")
                                    : "handed it " + std::to_string(files.size()) +
                                          (files.size() == 1 ? " file." : " files."))
                << std::endl;
    }
  }
  return rc;
}

}  // namespace

namespace varlo::shell {

int RunProgram(int argc, char** argv, const ProgramAdditions& additions) {
  const shell::TCommandLine command =
      shell::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (command.Help) {
    std::cout << shell::CommandLineHelp();
    return 0;
  }
  if (command.Version) {
    std::cout << shell::VersionLine() << "\n";
    return 0;
  }
  const QStringList args = absolutePaths(command.Files);
  std::string running;
  if (command.MakeDefault || platform::FindRunningPlayer(running)) {
    const int rc = runWithoutDisplay(argc, argv, command, args);
    if (rc >= 0) return rc;
    // The running player went away meanwhile: this start becomes the player.
  }

  // On X, Qt hands painted pixels over in shared memory and then waits for the
  // server to let go of them before it paints again: a round trip at every step
  // of the scroller. The strips it paints are small enough to go over the socket.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  if (!shell::DisplayAvailable(argc, argv)) return shell::ReportNoDisplay();
  shell::VarloApplication app(argc, argv);
  if (shell::HandOffToRunningInstance(args)) {
    shell::RegisterAssociationOnce();
    return 0;
  }

  int rc;
  {
    const platform::TAppFolders folders = platform::AppFolders(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    platform::CreateConfigFolder(folders);
    // Without a state folder the list is simply not kept.
    const bool keepsList = platform::CreateStateFolder(folders);
    player::ui::PlayerWindow window(QFile::decodeName(folders.Config.c_str()));
    window.SetPictureCacheFolder(QFile::decodeName(folders.PictureCache.c_str()));
    if (keepsList) window.SetStateFolder(QFile::decodeName(folders.State.c_str()));
    shell::HandOffReceiver receiver(&window);
    // Losing the race to another first start leaves this one without hand-offs.
    receiver.Listen();
    if (additions.windowReady) additions.windowReady(window, receiver);
    player::ui::AboutBox about(&window, QCoreApplication::applicationDirPath());
    // Playlists on the command line stand for the files they list.
    const QStringList tracks = window.ExpandPlaylists(args);
    window.SetParamStrs(tracks);
    window.FirstRun();
    shell::ListStartupTracks(window, tracks);
    window.show();
    // After the placement is restored, so that the bar shows the kept track.
    if (args.isEmpty()) window.RestoreTrackList();
    // Media keys and the desktop's media widget (nothing without a session
    // bus), and the association files, once the window has painted.
    shell::MprisService mpris(&window);
    shell::BindPlayModes(mpris, window);
    shell::DesktopNotifier notifier;
    shell::NotifyTrackChanges(window, mpris, notifier);
    shell::AfterFirstPaint later(&window, [&mpris] {
      mpris.Register();
      shell::RegisterAssociationOnce();
    });
    shell::SignalCloser closer(&window);
    rc = app.exec();
  }
  return rc;
}

}  // namespace varlo::shell
