// Helpers shared by the test suites: per-test temporary folders, file bytes,
// and running the real tools that make fixtures.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace varlo::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder for the running test, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes ReadFileBytes(const std::string& path);
// Names in a folder, without "." and "..".
std::set<std::string> FolderEntries(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& data);
Bytes BytesOf(const std::string& text);
Bytes Concat(std::initializer_list<Bytes> parts);

// Runs a shell command; returns its exit status and fills output with what it
// printed on standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);
std::string ShellQuote(const std::string& s);

// Debian's Python, which has mutagen; a python3 earlier on PATH may not.
inline const char* kPython = "/usr/bin/python3";

// Makes a short MP3 with lame (silence plus a tone), cached per process, and
// copies it to path. Returns false when lame is missing.
bool MakeMp3(const std::string& path, double seconds = 1.0);

}  // namespace varlo::test
