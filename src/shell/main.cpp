// Program entry: a later start hands its files to the running player and ends;
// the first start builds the windows and plays the files named on its command line.
#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <memory>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "player/ui/about_box.h"
#include "player/ui/player_window.h"
#include "shell/associations.h"
#include "shell/dde_handler.h"
#include "shell/file_association_form.h"
#include "shell/hand_off.h"
#include "shell/startup.h"
#include "shell/varlo_application.h"

namespace {

// The running player has another working folder, so paths travel whole.
QStringList absolutePaths(const QStringList& args) {
  QStringList out;
  for (const QString& a : args) out << (a.isEmpty() ? a : QFileInfo(a).absoluteFilePath());
  return out;
}

int signalPipe[2] = {-1, -1};

// A termination request closes the window as the user would, so the settings
// and the catalogue are saved.
void onSignal(int) {
  const char c = 1;
  (void)!::write(signalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varlo;
  shell::TVarloApplication app(argc, argv);
  shell::StartupRegistration = [] {
    shell::RegisterAssociation(QCoreApplication::applicationFilePath());
  };
  shell::ModuleStartup(QCoreApplication::applicationFilePath());
  shell::HoldStartupForTests();

  const QStringList args = absolutePaths(app.arguments().mid(1));
  if (shell::HandOffToRunningInstance(args)) {
    shell::ModuleShutdown();
    return 0;
  }

  int rc;
  {
    // The catalogue, the settings and the picture cache lie beside the program.
    player::ui::TfrmMP3Player frmMP3Player(QCoreApplication::applicationDirPath());
    shell::THandOffReceiver receiver(&frmMP3Player);
    // Losing the race to another first start leaves this one without hand-offs.
    receiver.Listen();
    player::ui::TAbout about(&frmMP3Player, QCoreApplication::applicationDirPath());
    shell::TForm1 Form1(&frmMP3Player, shell::DDEHandler.get(), args);
    frmMP3Player.ParamStrs = args;
    frmMP3Player.FirstRun();
    Form1.CheckParamStr();
    frmMP3Player.show();
    std::unique_ptr<QSocketNotifier> closer;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
      closer = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
      QObject::connect(closer.get(), &QSocketNotifier::activated, &frmMP3Player,
                       [&frmMP3Player] { frmMP3Player.close(); });
      std::signal(SIGTERM, onSignal);
      std::signal(SIGINT, onSignal);
    }
    rc = app.exec();
  }
  shell::ModuleShutdown();
  return rc;
}
