/*
 * Implements the helpers declared in test_files.h: per-test temporary folders named after the
 * running gtest case, whole-file byte reads and writes, shell commands run through popen, and an
 * MP3 fixture maker. MakeMp3 keeps a process-wide cache from length to a generated MP3 in one
 * shared temporary folder removed at exit, guarded by a mutex. Callers always get a copy of the
 * cached file, so they may change it freely. ShellQuote exists to build the command strings
 * RunCommand runs.
 */
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace fs = std::filesystem;

namespace varlo::test {

TempDir::TempDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  // Anything but letters, digits and dots becomes '_', so "Suite/Param.Case 1" gives
  // "Suite_Param.Case_1" and the name is fit for a path and mkdtemp's template.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  std::string tmpl = (fs::temp_directory_path() / ("varlo-" + name + "-XXXXXX")).string();
  // mkdtemp rewrites the six X's in place, so it needs a writable, NUL-terminated buffer rather
  // than the string's const data.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Adding owner rwx first lets remove_all enter and empty folders a test left unreadable or
  // unwritable; errors are swallowed so the destructor never throws.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty vector, not an error.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::set<std::string> FolderEntries(const std::string& path) {
  std::set<std::string> names;
  std::error_code ec;
  // With an error_code, a missing folder yields an empty set instead of an exception.
  for (const auto& e : fs::directory_iterator(path, ec)) names.insert(e.path().filename().string());
  return names;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (output) *output = out;
  // A command killed by a signal reports -1, as does a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    // Each quote closes the quoted run, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  return r + "'";
}

bool MakeMp3(const std::string& path, double seconds) {
  static std::mutex m;
  static std::map<double, std::string> cache;
  // The lock covers generation as well as lookup, so two threads asking for the same length run
  // lame once.
  std::lock_guard<std::mutex> lock(m);
  auto it = cache.find(seconds);
  if (it == cache.end()) {
    if (RunCommand("command -v lame >/dev/null 2>&1") != 0) return false;
    // A tone as raw 16-bit PCM, so the frames carry real audio.
    static std::string dir = [] {
      std::string t = (fs::temp_directory_path() / "varlo-mp3-XXXXXX").string();
      std::vector<char> b(t.begin(), t.end());
      b.push_back('\0');
      std::string made = mkdtemp(b.data());
      static const std::string removeAtExit = made;
      std::atexit([] {
        std::error_code ec;
        fs::remove_all(removeAtExit, ec);
      });
      return made;
    }();
    // to_string(1.0) gives "1.000000", so each cached length has its own file names.
    std::string raw = dir + "/tone" + std::to_string(seconds) + ".raw";
    std::string mp3 = dir + "/tone" + std::to_string(seconds) + ".mp3";
    {
      std::ofstream out(raw, std::ios::binary);
      // 44100 frames per second: 1.0 s gives 44100 frames, each sample written twice for left and
      // right.
      int n = static_cast<int>(44100 * seconds);
      for (int i = 0; i < n; ++i) {
        // The sign flips every 50 samples: a square wave with a 100-sample period, 441 Hz at 44.1
        // kHz, amplitude 8000.
        int16_t s = static_cast<int16_t>(8000 * ((i / 50) % 2 ? 1 : -1));
        out.write(reinterpret_cast<const char*>(&s), 2);
        out.write(reinterpret_cast<const char*>(&s), 2);
      }
    }
    // -r reads raw PCM that -s 44.1 and --bitwidth 16 describe; -m j and -b 128 give joint stereo
    // at 128 kbit/s.
    std::string cmd = "lame --quiet -r -s 44.1 --bitwidth 16 -m j -b 128 " + ShellQuote(raw) + " " +
                      ShellQuote(mp3);
    // A failed encode is not cached, so a later call tries again.
    if (RunCommand(cmd) != 0) return false;
    it = cache.emplace(seconds, mp3).first;
  }
  std::error_code ec;
  // The caller changes only its own copy; the cached file stays intact for later calls.
  fs::copy_file(it->second, path, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace varlo::test
