// The program's own files (the settings, the catalogue, the kept track list)
// are read with the limits of every other input: one far larger than such a
// file can be is refused before a byte of it is read, and set aside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "player/property_catalogue.h"
#include "player/settings_storage.h"
#include "player/track_list_state.h"
#include "settings_test_support.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

using test::TempDir;

// What loading the file tells of it.
struct OwnFile {
  const char* name;
  const char* keptAs;
  std::function<std::string(const std::string&)> load;
};

const OwnFile kOwnFiles[] = {
    {"VarloPlayer.ini", ".bad",
     [](const std::string& path) {
       TSettingsStorage st(path);
       st.ReadBoolean(u"frmMP3Player\\Panel1_Visible", true);
       return st.LoadProblem();
     }},
    {"VarloPlayer.dat", ".bad",
     [](const std::string& path) {
       TPropertyCatalogue catalogue;
       catalogue.LoadCatalogue(path);
       return tags::ToUtf8(catalogue.LoadProblem());
     }},
    {"VarloPlayer.tracks", ".broken",
     [](const std::string& path) {
       std::string message;
       LoadTrackListState(path, message);
       return message;
     }},
};

TEST(OwnFileLimitsTest, AFileOfHundredsOfMegabytesIsSetAsideUnread) {
  for (const OwnFile& f : kOwnFiles) {
    TempDir dir;
    const std::string path = dir.File(f.name);
    // Sparse: 200 MB to every reader, nothing on the disk.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::ftruncate(fd, 200 << 20), 0);
    ::close(fd);
    const std::string problem = f.load(path);
    EXPECT_FALSE(problem.empty()) << f.name;
    EXPECT_NE(problem.find(path + f.keptAs), std::string::npos) << problem;
    EXPECT_FALSE(Exists(path)) << f.name;
    EXPECT_EQ(StatOf(path + f.keptAs).st_size, 200 << 20) << f.name;
  }
}

}  // namespace
}  // namespace varlo::player
