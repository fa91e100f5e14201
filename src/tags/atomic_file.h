// A new version of a file, written to a temporary file beside it and moved over
// it with one rename, so that a crash or a failure leaves either the old file
// or the new one, never a torn one.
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
  // Creates an empty temporary file, readable and writable only by its owner,
  // in the folder of target (its final folder when target is a symbolic
  // link), named prefix + a unique part + ".tmp". An existing file is never
  // reused. Raises EID3Error "Cannot create file "%s". %s" when it cannot.
  AtomicFile(const std::string& target, const std::string& prefix);
  // As above, with TempPrefixFor(target).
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

  // Pushes the temporary file to the disk, gives it the target's permission
  // bits (and, where allowed, its owner and group) and renames it over the
  // target. Returns 0, or the system's error code after which the temporary
  // file is gone and the target untouched.
  [[nodiscard]] int Commit() noexcept;
  // Closes and deletes the temporary file; the target stays as it is.
  void Abort() noexcept;

 private:
  std::string target_;
  std::string tempPath_;
  std::unique_ptr<TFileStream> stream_;
};

// The name prefix for a file's temporary copies: its name without the
// extension, then a dot ("dir/song.mp3" gives "song.").
std::string TempPrefixFor(const std::string& path);

}  // namespace varlo::tags
