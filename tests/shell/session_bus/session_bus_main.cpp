// One application object on a private session bus for the whole run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "private_bus.h"
#include "support/test_files.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The user's folders are the run's own, never the machine user's.
  const varlo::test::TempDir home;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const std::string folder = home.File(name);
    ::mkdir(folder.c_str(), 0700);
    setenv(name, folder.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  std::string error;
  // Test discovery lists the tests only and needs no bus.
  const bool listing = ::testing::GTEST_FLAG(list_tests);
  if (!listing && !varlo::shell::test::StartPrivateBus(error)) {
    std::cerr << "no private session bus: " << error << "\n";
    return 1;
  }
  int rc;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  varlo::shell::test::StopPrivateBus();
  return rc;
}
