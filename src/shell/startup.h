// What runs in every started process before the program's main body: the DDE
// service name, the global DDE handler and the association registration.
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace varlo::shell {

// The DDE manager's application name: the executable's name up to its first ".".
const std::string& DdeMgrAppName();

// The start-up registration of the ".MP3" association. Set by the
// Associations module; unset, nothing is registered. Its failures are
// swallowed and never stop start-up.
extern std::function<void()> StartupRegistration;

// deferRegistration leaves the registration to RunStartupRegistration, so the
// first start can show its window first.
void ModuleStartup(const QString& executablePath, bool deferRegistration = false);
// The association registration, once per process; failures are swallowed.
void RunStartupRegistration();
// Tests only: while the file named by VARLO_TEST_HOLD_STARTUP exists (30 s
// at most), start-up waits here, so that requests can arrive before the windows.
void HoldStartupForTests();
// Frees the global DDE handler.
void ModuleShutdown();

}  // namespace varlo::shell
