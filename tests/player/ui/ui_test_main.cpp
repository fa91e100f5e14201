// The window tests need one application object for the whole run.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  // Run from a shell as well as from ctest: no display, no sound.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // 8-bit text in these tests is Windows-1255, whatever the machine's locale.
  setenv("VARLO_CODEPAGE", "1255", 0);
  // Band pictures are never fetched from the internet in tests: a closed local port.
  for (const char* host : {"VARLO_WIKI_HE_API", "VARLO_WIKI_EN_API", "VARLO_WIKI_UPLOAD"})
    setenv(host, "http://127.0.0.1:9", 1);
  // Nor lyrics.
  setenv("VARLO_LYRICS_API", "http://127.0.0.1:9", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
