// The hidden files a rewrite keeps beside a file while it works: their names,
// their making (locked, so that no other rewrite takes them for leftovers) and
// the clearing of those a killed rewrite left. For the library's own use.
#pragma once

#include <sys/stat.h>

#include <string>

namespace varlo::tags {

// What a temporary copy's name ends with, and the copy of the whole file
// (or the record of the bytes) that a change in place keeps until it is done.
inline constexpr char kTempSuffix[] = ".varlo-tmp";
inline constexpr char kBackupSuffix[] = ".varlo-bak";
inline constexpr char kJournalSuffix[] = ".varlo-jnl";

std::string FolderOf(const std::string& path);
// The file a symbolic link leads to; any other path as it is.
std::string ResolveLinks(const std::string& path);

// "." + the file's name + ".", cut so that tail more bytes still make a valid name.
std::string HiddenStem(const std::string& path, std::size_t tail);
// The hidden file of target's inode with the suffix: named after the inode
// too, so that it is never put back over another file that took the name since.
std::string HiddenPathOf(const std::string& target, ino_t inode, const char* suffix);

// Creates folder/stem + 6 letters or digits + kTempSuffix with the mode,
// locked (flock) so that no other rewrite takes it for a leftover; answers
// its descriptor and sets path. Raises EID3Error "Cannot create file" when it cannot.
int CreateLockedCopy(const std::string& folder, const std::string& stem, mode_t mode,
                     std::string& path);

// Flock's answers on file systems that have no locks: then nobody is locked out.
bool CannotLock(int err);

// Pushes the folder's names to the disk; a failure only weakens crash safety.
void SyncFolder(const std::string& folder) noexcept;

// Removes the temporary copies with the stem that no rewrite holds locked.
void RemoveLeftovers(const std::string& folder, const std::string& stem) noexcept;
// Removes every file's unlocked temporary copies in the folder, and the
// records of changes in place whose file has gone or been replaced since. The
// folder is looked through again only once it has changed, so that a read of
// each song of a large folder does not list it each time.
void SweepLeftovers(const std::string& folder) noexcept;

// Raises EID3Error "<what> "<path>". <system's reason>" with the code.
[[noreturn]] void RaiseFileError(const char* what, const std::string& path, int err);

}  // namespace varlo::tags
