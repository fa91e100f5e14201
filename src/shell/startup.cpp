/*
 * Sets up the process-wide DDE state. ModuleStartup derives the service name from the executable
 * path, creates the global handler, and then runs the association hook unless the caller defers
 * it. RunStartupRegistration guards the hook with a static flag. ModuleShutdown frees the handler.
 */
#include "startup.h"

#include <QFile>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/dde_channel.h"
#include "shell/dde_handler.h"

namespace varlo::shell {

namespace {
std::string appName;
}  // namespace

std::function<void()> StartupRegistration;

const std::string& DdeMgrAppName() { return appName; }

void ModuleStartup(const QString& executablePath, bool deferRegistration) {
  appName = platform::DdeServiceName(QFile::encodeName(executablePath).toStdString());
  DDEHandler = std::make_unique<TDDEHandler>(appName);
  if (!deferRegistration) RunStartupRegistration();
}

void RunStartupRegistration() {
  static bool done = false;
  if (done) return;
  // The flag is set before the hook runs, so a hook that throws is not tried again.
  done = true;
  // CALL SITE of the Associations module's registration: any failure is swallowed.
  try {
    if (StartupRegistration) StartupRegistration();
  } catch (...) {
  }
}

void HoldStartupForTests() {
  const char* hold = std::getenv("VARLO_TEST_HOLD_STARTUP");
  if (!hold || !*hold) return;
  for (int i = 0; i < 3000 && QFile::exists(QFile::decodeName(hold)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void ModuleShutdown() { DDEHandler.reset(); }

}  // namespace varlo::shell
