/*
 * Runs a private dbus-daemon for the tests and points DBUS_SESSION_BUS_ADDRESS at it, so
 * session-bus connections made afterwards reach it. StartPrivateBus and StopPrivateBus share the
 * daemon's pid and its folder. Two helpers wait by spinning a nested Qt event loop, so queued
 * D-Bus messages and signals are still delivered.
 */
#include "private_bus.h"

#include <signal.h>

#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "support/test_files.h"

namespace varlo::shell::test {

namespace {

pid_t daemonPid = 0;
std::string busFolder;

}  // namespace

bool StartPrivateBus(std::string& error) {
  // mkdtemp fills in the XXXXXX in place.
  char folder[] = "/tmp/varlo-bus-XXXXXX";
  if (!::mkdtemp(folder)) {
    error = "no temporary folder";
    return false;
  }
  busFolder = folder;
  const std::string config = busFolder + "/bus.conf";
  // The daemon listens on a socket in that folder and lets everyone send, own names and eavesdrop.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                           "Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n  <type>session</type>\n"
                           "  <listen>unix:dir="
                        << busFolder
                        << "</listen>\n  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                           "  </policy>\n</busconfig>\n";
  std::string out;
  // With --fork the command returns once the daemon runs. It prints the address on the first line
  // and the pid on the second.
  if (varlo::test::RunCommand("dbus-daemon --config-file=" + varlo::test::ShellQuote(config) +
                                  " --fork --print-address=1 --print-pid=1 2>&1",
                              &out) != 0) {
    error = "dbus-daemon: " + out;
    return false;
  }
  const std::size_t newline = out.find('\n');
  if (newline == std::string::npos) {
    error = "dbus-daemon said: " + out;
    return false;
  }
  const std::string address = out.substr(0, newline);
  // Text that is not a number gives 0, so the function returns false.
  daemonPid = static_cast<pid_t>(std::atol(out.c_str() + newline + 1));
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  return daemonPid > 0;
}

void StopPrivateBus() {
  // Sends SIGTERM without waiting. The pid is reset so a second stop signals nothing.
  if (daemonPid > 0) ::kill(daemonPid, SIGTERM);
  daemonPid = 0;
  if (!busFolder.empty()) varlo::test::RunCommand("rm -rf " + varlo::test::ShellQuote(busFolder));
}

QDBusMessage CallAndWait(QDBusConnection connection, const QDBusMessage& call) {
  // Times out after 10000 ms. A call already finished skips the loop, since finished would not
  // fire again.
  QDBusPendingCallWatcher watcher(connection.asyncCall(call, 10000));
  if (!watcher.isFinished()) {
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return watcher.reply();
}

// Polls done every 10 ms. done is checked before the deadline, so a condition that turns true
// still wins on the last poll.
bool WaitFor(const std::function<bool()>& done, int deadlineMs) {
  const QDeadlineTimer deadline(deadlineMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

}  // namespace varlo::shell::test
