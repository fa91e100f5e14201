// A session bus of the test's own: dbus-daemon with a configuration that
// listens in a private folder and activates nothing.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <functional>
#include <string>

namespace varlo::shell::test {

// Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; before the
// application object is made. False when it cannot be started.
bool StartPrivateBus(std::string& error);
void StopPrivateBus();

// A call on connection that lets this thread's event loop run meanwhile, so
// that an object served by this process can answer it.
QDBusMessage CallAndWait(QDBusConnection connection, const QDBusMessage& call);

// Runs the event loop until done() holds; false after deadlineMs.
bool WaitFor(const std::function<bool()>& done, int deadlineMs = 10000);

}  // namespace varlo::shell::test
