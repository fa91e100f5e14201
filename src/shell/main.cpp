// Program entry: a later start hands its files to the running player and ends;
// the first start builds the windows and plays the files named on its command line.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <iostream>
#include <memory>

#include "platform/app_folders.h"
#include "platform/window_channel.h"
#include "player/ui/about_box.h"
#include "player/ui/player_window.h"
#include "shell/after_first_paint.h"
#include "shell/associations.h"
#include "shell/command_line.h"
#include "shell/dde_handler.h"
#include "shell/desktop_entry.h"
#include "shell/display_check.h"
#include "shell/file_association_form.h"
#include "shell/hand_off.h"
#include "shell/mpris_service.h"
#include "shell/signal_closer.h"
#include "shell/startup.h"
#include "shell/varlo_application.h"

namespace {

// The running player has another working folder, so paths travel whole.
QStringList absolutePaths(const std::vector<std::string>& args) {
  QStringList out;
  for (const std::string& a : args) {
    const QString path = QFile::decodeName(a.c_str());
    out << (path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
  }
  return out;
}

void setUpRegistration() {
  varlo::shell::StartupRegistration = [] {
    varlo::shell::RegisterAssociation(QCoreApplication::applicationFilePath());
  };
}

// What needs no display: --make-default, and handing the files to a running
// player. Answers the exit status, or -1 when this start must become the player.
int runWithoutDisplay(int argc, char** argv, const varlo::shell::TCommandLine& command,
                      const QStringList& files) {
  using namespace varlo;
  QCoreApplication core(argc, argv);
  core.setApplicationName(QStringLiteral("VarloPlayer"));
  setUpRegistration();
  shell::ModuleStartup(QCoreApplication::applicationFilePath());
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
    shell::HoldStartupForTests();
    if (shell::HandOffToRunningInstance(files)) {
      rc = 0;
      std::cout << "VarloPlayer is already running for this user; "
                << (files.isEmpty() ? std::string("brought its window forward.")
                                    : "handed it " + std::to_string(files.size()) +
                                          (files.size() == 1 ? " file." : " files."))
                << std::endl;
    }
  }
  shell::ModuleShutdown();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varlo;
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
  if (command.MakeDefault || platform::FindPlayerWindow(running)) {
    const int rc = runWithoutDisplay(argc, argv, command, args);
    if (rc >= 0) return rc;
    // The running player went away meanwhile: this start becomes the player.
  }

  // On X, Qt hands painted pixels over in shared memory and then waits for the
  // server to let go of them before it paints again: a round trip at every step
  // of the scroller. The strips it paints are small enough to go over the socket.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  if (!shell::DisplayAvailable(argc, argv)) return shell::ReportNoDisplay();
  shell::TVarloApplication app(argc, argv);
  setUpRegistration();
  // The association files wait until the window is on the screen.
  shell::ModuleStartup(QCoreApplication::applicationFilePath(), true);
  shell::HoldStartupForTests();
  if (shell::HandOffToRunningInstance(args)) {
    shell::RunStartupRegistration();
    shell::ModuleShutdown();
    return 0;
  }

  int rc;
  {
    const platform::TAppFolders folders = platform::AppFolders(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    platform::CreateConfigFolder(folders);
    player::ui::TfrmMP3Player frmMP3Player(QFile::decodeName(folders.Config.c_str()));
    frmMP3Player.SetPictureCacheFolder(QFile::decodeName(folders.PictureCache.c_str()));
    shell::THandOffReceiver receiver(&frmMP3Player);
    // Losing the race to another first start leaves this one without hand-offs.
    receiver.Listen();
    player::ui::TAbout about(&frmMP3Player, QCoreApplication::applicationDirPath());
    shell::TForm1 Form1(&frmMP3Player, shell::DDEHandler.get(), args);
    frmMP3Player.ParamStrs = args;
    frmMP3Player.FirstRun();
    Form1.CheckParamStr();
    frmMP3Player.show();
    // Media keys and the desktop's media widget (nothing without a session
    // bus), and the association, once the window has painted.
    shell::TMprisService mpris(&frmMP3Player);
    shell::TAfterFirstPaint later(&frmMP3Player, [&mpris] {
      mpris.Register();
      shell::RunStartupRegistration();
    });
    shell::TSignalCloser closer(&frmMP3Player);
    rc = app.exec();
  }
  shell::ModuleShutdown();
  return rc;
}
