// What a program did to the files of one folder, as the write recorder
// (support/write_recorder.cpp) logged it, and the folder as a disk holds it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace varlo::test {

// A file as the recorded run knew it: its inode number, and how many files
// were made under that number before it (0: the file was there at the start).
using FileKey = std::pair<std::uint64_t, unsigned>;

struct FileAttributes {
  unsigned mode = 0;  // permission bits
  unsigned uid = 0;
  unsigned gid = 0;
  std::map<std::string, std::string> extended;  // the ACL among them
  bool operator==(const FileAttributes& o) const {
    return mode == o.mode && uid == o.uid && gid == o.gid && extended == o.extended;
  }
  bool operator!=(const FileAttributes& o) const { return !(*this == o); }
};

struct RecordedWrite {
  enum Kind : char {
    kCreate = 'C',
    kWrite = 'W',
    kSize = 'S',
    kAttributes = 'A',
    kSync = 'F',
    kSyncFolder = 'D',
    kRename = 'R',
    kLink = 'L',
    kUnlink = 'U',
  };
  Kind kind = kWrite;
  FileKey file{};
  std::string name;  // the entry made, renamed, linked or removed
  std::string to;    // where a rename or link leads
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  Bytes bytes;
  FileAttributes attributes;
  bool ChangesNames() const {
    return kind == kCreate || kind == kRename || kind == kLink || kind == kUnlink;
  }
};

struct WriteLog {
  std::vector<RecordedWrite> writes;
  long calls = -1;  // calls counted, failed ones too; -1 when the run did not end normally
};

// Raises std::runtime_error for a log it cannot read.
WriteLog ReadWriteLog(const std::string& path);

// A folder's entries, each file's bytes and attributes. Names that lead to
// one file share its key.
struct FolderImage {
  std::map<std::string, FileKey> names;
  std::map<FileKey, Bytes> bytes;
  std::map<FileKey, FileAttributes> attributes;
  // Same names, bytes and attributes; files told apart by which names share them.
  bool SameAs(const FolderImage& o) const;
};

FileAttributes AttributesOf(const std::string& path);
// The folder as it is now; each file's key is its inode number with 0.
FolderImage ImageOf(const std::string& folder);

// The folder after each recorded write in turn, nothing lost.
void Apply(const RecordedWrite& write, FolderImage& image);

}  // namespace varlo::test
