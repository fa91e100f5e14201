// The program's body: a later start hands its files to the running player and
// ends; the first start builds the windows and plays the files named on its
// command line.
#include "shell/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <iostream>
#include <memory>

#include "platform/app_folders.h"
#include "platform/hand_off_sender.h"
#include "platform/mpg123_device.h"
#include "player/file_names.h"
#include "player/freed_memory.h"
#include "player/language_setting.h"
#include "player/playlist_file.h"
#include "player/playback.h"
#include "player/settings_paths.h"
#include "player/ui/about_box.h"
#include "player/ui/interface_translation.h"
#include "player/ui/player_window.h"
#include "shell/after_first_paint.h"
#include "shell/associations.h"
#include "shell/command_line.h"
#include "shell/desktop_entry.h"
#include "shell/desktop_notifier.h"
#include "shell/display_check.h"
#include "shell/hand_off.h"
#include "shell/mpris_service.h"
#include "shell/program_location.h"
#include "shell/signal_closer.h"
#include "shell/startup_tracks.h"
#include "shell/varlo_application.h"
#include "shell/window_bindings.h"

namespace {

QStringList asTexts(const std::vector<std::u16string>& paths) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(paths.size()));
  for (const std::u16string& p : paths) out << QString::fromStdU16String(p);
  return out;
}

// --make-default needs no display. Answers the exit status.
int makeDefault(int argc, char** argv) {
  using namespace varlo;
  QCoreApplication core(argc, argv);
  core.setApplicationName(QStringLiteral("VarloPlayer"));
  shell::registerAssociationOnce();
  if (shell::makeDefaultApplication()) {
    std::cout << "VarloPlayer is now the default player of MP3 files (audio/mpeg).\n";
    return 0;
  }
  std::cerr << "varlo-player: cannot write "
            << QFile::encodeName(shell::mimeAppsPath()).toStdString() << "\n";
  return 1;
}

}  // namespace

namespace varlo::shell {

int runProgram(int argc, char** argv, const ProgramAdditions& additions) {
  const shell::TCommandLine command =
      shell::parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (shell::printAskedInformation(command)) return 0;
  // Taken before anything else may start a thread or a program.
  shell::launcherPath();
  if (command.MakeDefault) return makeDefault(argc, argv);
  // A running player takes the files before any GUI library is set up.
  if (platform::HandOffFiles(command.Files)) {
    std::cout << shell::handedOverLine(command.Files.size()) << std::endl;
    return 0;
  }
  player::ReturnLargeBlocksWhenFreed();
  // The running player has another working folder, so paths travel whole.
  const QStringList args = asTexts(platform::HandOffPaths(command.Files));

  // On X, Qt hands painted pixels over in shared memory and then waits for the
  // server to let go of them before it paints again: a round trip at every step
  // of the scroller. The strips it paints are small enough to go over the socket.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  if (!shell::displayAvailable(argc, argv)) return shell::reportNoDisplay();
  shell::VarloApplication app(argc, argv);
  if (shell::handOffToRunningInstance(args)) {
    shell::registerAssociationOnce();
    return 0;
  }

  int rc;
  {
    const QString programFolder = QFileInfo(shell::programFilePath()).absolutePath();
    const platform::TAppFolders folders =
        platform::AppFolders(QFile::encodeName(programFolder).toStdString());
    platform::CreateConfigFolder(folders);
    // Without a state folder the list is simply not kept.
    const bool keepsList = platform::CreateStateFolder(folders);
    // The language first: every window's texts are made in it.
    const player::ui::InterfaceTranslation translation(
        QString::fromStdString(
            player::PeekLanguageSetting(player::SettingsFilePath(folders.Config))),
        {QDir(QCoreApplication::applicationDirPath()).filePath(VARLO_TRANSLATIONS_FROM_PLAYER)});
    player::Playback playback(std::make_unique<platform::TMpg123Device>());
    player::ui::PlayerWindow window(&playback, QFile::decodeName(folders.Config.c_str()));
    window.setPictureCacheFolder(QFile::decodeName(folders.PictureCache.c_str()));
    if (keepsList) window.setStateFolder(QFile::decodeName(folders.State.c_str()));
    shell::HandOffReceiver receiver(&playback, &window);
    // Losing the race to another first start leaves this one without hand-offs.
    receiver.listen();
    if (additions.windowReady) additions.windowReady(window, receiver);
    player::ui::AboutBox about(&window, programFolder);
    {
      // Playlists and folders on the command line stand for the files they
      // hold; their names go once they are listed, not with the program.
      const std::vector<player::TPlaylistEntry> tracks = window.expandSources(args);
      // The files the command line names itself: what its playlists and
      // folders hold was looked at as they were read.
      QStringList names;
      for (const QString& arg : args)
        if (!player::IsPlaylistName(player::FileNameBytes(arg)) && !QFileInfo(arg).isDir())
          names << arg;
      window.reportUnplayableArguments(names);
      window.firstRun();
      shell::listStartupTracks(playback, tracks);
    }
    window.show();
    // After the placement is restored, so that the bar shows the kept track.
    if (args.isEmpty()) window.restoreTrackList();
    window.showWhatTheLastCloseLost();
    // Media keys and the desktop's media widget (nothing without a session
    // bus), and the association files, once the window has painted.
    shell::MprisService mpris(&playback);
    mpris.setCoverFolder(QFileInfo(window.pictureCacheFolder()).absolutePath() +
                         QStringLiteral("/Covers"));
    shell::bindMprisToWindow(mpris, window);
    shell::DesktopNotifier notifier;
    shell::notifyTrackChanges(playback, window, mpris, notifier);
    shell::AfterFirstPaint later(&window, [&mpris] {
      mpris.registerOnBus();
      shell::registerAssociationOnce();
    });
    shell::SignalCloser closer(&window);
    rc = app.exec();
  }
  return rc;
}

}  // namespace varlo::shell
