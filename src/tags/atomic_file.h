// A new version of a file, written to a temporary file beside it and moved over
// it with one rename, so that a crash or a failure leaves either the old file
// or the new one, never a torn one. The file keeps all it has but its bytes:
// owner, group, mode, extended attributes and ACL, and its other names.
#pragma once

#include <memory>
#include <string>

#include "streams.h"

namespace varlo::tags {

// Typical use:
//   AtomicFile out(path);           // may raise EID3Error
//   out.Stream().WriteBuffer(...);  // may raise; the destructor then aborts
//   if (int e = out.Commit()) ...   // e is the system's error code
class AtomicFile {
 public:
  // An existing target (its final file when it is a symbolic link) must be a
  // regular file the caller may write, as for a change in place; otherwise
  // raises EID3Error "Cannot open file "%s". %s". A killed change in place
  // of it is first undone (RecoverInterruptedRewrite). Then removes the copies
  // that earlier rewrites of the target left unfinished (TempNameStem) and
  // creates an empty temporary file beside the target, readable and writable
  // only by its owner, named TempNameStem + 6 letters or digits +
  // ".varlo-tmp", and locked (flock) until Commit or Abort, so that no other
  // rewrite takes it for a leftover. An existing file is never reused.
  // Raises EID3Error "Cannot create file "%s". %s" when it cannot.
  explicit AtomicFile(const std::string& target);
  // Aborts unless committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // The open temporary file; only until Commit or Abort.
  TFileStream& Stream();
  // The file that Commit replaces (symbolic links resolved).
  const std::string& TargetPath() const { return target_; }
  const std::string& TempPath() const { return tempPath_; }
  bool Pending() const { return stream_ != nullptr; }

  // Pushes the temporary file to the disk, gives it the target's owner, group,
  // permission bits and extended attributes (the ACL among them) and renames
  // it over the target. A target with more than one name, or one whose
  // owner or attributes the caller cannot give to a new file (another user's
  // file that the caller may write), is instead overwritten with the new
  // content, crash-safe: a synced hidden copy of the old content beside it
  // ("." + name + "." + inode + ".varlo-bak") lasts until the new content is
  // synced. Returns 0, or the system's error code after which the temporary
  // file is gone and the target as it was.
  [[nodiscard]] int Commit() noexcept;
  // Closes and deletes the temporary file; the target stays as it is.
  void Abort() noexcept;

 private:
  void release() noexcept;

  std::string target_;
  std::string tempPath_;
  std::unique_ptr<TFileStream> stream_;
  int lockFd_ = -1;
};

// Removes the temporary copies of path that killed rewrites left (those no
// rewrite holds locked); for a change made in place, which needs no copy.
void RemoveLeftoverCopies(const std::string& path) noexcept;

// A change in place that was killed, or cut off by a power cut, leaves its
// copy of the file as it was before, or its record of the bytes it changed;
// this puts the old file back. True when it did; false when there is none, a
// running change holds it, or the file is whole (then the record goes);
// raises EID3Error, naming the copy or record, when it cannot.
bool RestoreInterruptedRewrite(const std::string& path);
// What every reading of a file does first: RestoreInterruptedRewrite, then
// what killed rewrites left in its folder goes: temporary copies, and records
// of changes in place whose file has gone (the folder is looked through only
// when it has changed since the last look).
bool RepairInterruptedRewrites(const std::string& path);
// As RestoreInterruptedRewrite, but raises EID3Error when it put a copy back,
// as what the caller read from the file before may be torn.
void RecoverInterruptedRewrite(const std::string& path);

// The start of the names of a file's temporary copies: a dot, its name, a dot
// ("dir/song.mp3" gives ".song.mp3."), cut to leave room for the rest.
std::string TempNameStem(const std::string& path);

}  // namespace varlo::tags
