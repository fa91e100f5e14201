// Opening files for their tags: one descriptor per read, read-ahead that gives
// the same bytes as plain reads, and no open that can block.
#include "tags/file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/controller.h"
#include "tags/id3_error.h"
#include "tags/picture_stripping.h"
#include "tags/tag_facade.h"
#include "tags/tag_removal.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Runs work in a child process and gives its exit status, or -1 when it has
// not ended within the deadline (it is killed then): a blocking open fails
// the test instead of hanging it.
int StatusWithin(std::chrono::seconds deadline, const std::function<int()>& work) {
  const pid_t pid = fork();
  if (pid == 0) _exit(work());
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Counts the times a file is opened, as the kernel reports them.
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(fd_, path.c_str(), IN_OPEN);
  }
  ~OpenCounter() { close(fd_); }
  int Opens() {
    alignas(inotify_event) char buf[4096];
    int n = 0;
    ssize_t got;
    while ((got = read(fd_, buf, sizeof buf)) > 0)
      for (char* p = buf; p < buf + got; p += sizeof(inotify_event) + ((inotify_event*)p)->len)
        if (((inotify_event*)p)->mask & IN_OPEN) ++n;
    return n;
  }

 private:
  int fd_;
};

}  // namespace

TEST(FileReader, ReadsWhatThePlainFileHolds) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  Bytes content(300 * 1024);
  std::mt19937 rng(5);
  for (auto& b : content) b = static_cast<std::uint8_t>(rng());
  WriteFileBytes(path, content);
  TFileReader r(path);
  EXPECT_EQ(r.Size(), static_cast<std::int64_t>(content.size()));
  // (position, count): small reads inside and across the read-ahead, a large
  // one that bypasses it, reads at and past the end.
  const std::pair<std::int64_t, std::int64_t> reads[] = {
      {0, 10},          {10, 5000},          {32760, 20},     {100, 200000},
      {299 * 1024, 10}, {300 * 1024 - 3, 3}, {300 * 1024, 5}, {300 * 1024 - 2, 50},
      {5, 0},           {40000, 70000},      {0, 300 * 1024}};
  for (const auto& [at, count] : reads) {
    SCOPED_TRACE(std::to_string(at) + "+" + std::to_string(count));
    Bytes got(static_cast<std::size_t>(count) + 8, 0xEE);
    ASSERT_EQ(r.Seek(at, TSeekOrigin::soBeginning), at);
    const std::int64_t n = r.Read(got.data(), count);
    const std::int64_t expected =
        std::max<std::int64_t>(0, std::min<std::int64_t>(count, r.Size() - at));
    ASSERT_EQ(n, expected);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, content.begin() + at));
    EXPECT_EQ(r.Position(), at + n);
  }
  EXPECT_EQ(r.Seek(-128, TSeekOrigin::soEnd), r.Size() - 128);
  EXPECT_EQ(r.Write("x", 1), 0) << "read only";
}

// The library's reads, the player's included, and the tool's dump open the file once.
TEST(FileReader, AReadOpensTheFileOnce) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteFileBytes(path, Concat({Tag(3, Frame(3, "TIT2", Latin1Text("Title")), 100), FakeAudio(5000),
                               ID3v1Block()}));
  OpenCounter counter(path);
  TID3v2 tag;
  tag.SetFileName(path);
  tag.Open();
  EXPECT_EQ(tag.Texts().Title(), u"Title");
  EXPECT_TRUE(tag.FileInfo().HeaderFoundAt() > 0);
  EXPECT_EQ(counter.Opens(), 1);

  TID3Controller again;
  again.SetFileName(path);
  TFileReader file(path);
  again.Open(file);
  EXPECT_EQ(again.FrameCount(), 1);
  EXPECT_EQ(counter.Opens(), 1);
}

TEST(FileReader, FoldersFifosAndDevicesAreRefusedWithoutBlocking) {
  TempDir dir;
  const std::string folder = dir.File("album.mp3");
  const std::string fifo = dir.File("pipe.mp3");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const struct {
    std::string path, reason;
  } cases[] = {{folder, "Is a directory"},
               {fifo, "Not a regular file"},
               {"/dev/null", "Not a regular file"},
               {dir.File("none.mp3"), "No such file or directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string expected = "Cannot open file \"" + c.path + "\". " + c.reason;
    // Every way in: the tag object, the plain controller, the file streams,
    // the picture stripping and the tag area rebuild.
    const std::function<std::string()> ways[] = {
        [&] {
          TID3v2 tag;
          tag.SetFileName(c.path);
          return ErrorOf([&] { tag.Open(); });
        },
        [&] { return ErrorOf([&] { TFileReader r(c.path); }); },
        [&] { return ErrorOf([&] { TFileStream s(c.path, TFileStream::fmOpenReadWrite); }); },
        [&] {
          TID3Controller tag;
          return ErrorOf([&] { StripPictureFrames(tag, c.path); });
        },
        [&] { return ErrorOf([&] { ResizeTagArea(c.path, 0); }); },
    };
    for (std::size_t i = 0; i < std::size(ways); ++i) {
      const int status = StatusWithin(std::chrono::seconds(60), [&] {
        const std::string got = ways[i]();
        if (got != expected) std::fprintf(stderr, "way %zu: %s\n", i, got.c_str());
        return got == expected ? 0 : 1;
      });
      EXPECT_EQ(status, 0) << "way " << i << (status == -1 ? " blocked" : " said otherwise");
    }
  }
}
