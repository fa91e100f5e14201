// Whole-file reads of what a user or another program hands over (a picture, a
// lyrics or JSON file, a playlist): only a regular file, never more than a
// limit, and never a wait on a FIFO or a device that does not end.
#pragma once

#include <cstddef>
#include <string>

namespace varlo::tags {

// The limits for the kinds of input the programs take.
constexpr std::size_t kMaxPictureInputBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxTextInputBytes = std::size_t{16} << 20;

// What a bounded read gives back: empty Reason when the bytes were read;
// otherwise a reason to show ("it is not a regular file but a FIFO", "it is
// larger than the limit of 64 MiB", the system's reason) and its error code:
// the system's, EINVAL for a file that is not regular, EFBIG above the limit.
struct TBoundedRead {
  std::string Reason;
  int SystemError = 0;
  bool Ok() const { return Reason.empty(); }
};

// Reads the whole of path into out when it is a regular file (or a symbolic
// link to one) of at most maxBytes. The file is opened without waiting and
// checked before any byte is read; a file that grows past the limit while it
// is read is refused too. out is empty after a failure.
TBoundedRead ReadBoundedFile(const std::string& path, std::size_t maxBytes, std::string& out);

// Reads an open descriptor (standard input, a pipe) to its end, refusing it
// once it holds more than maxBytes. Blocks as the descriptor does.
TBoundedRead ReadBoundedStream(int fd, std::size_t maxBytes, std::string& out);

// "64 MiB", "512 KiB", "100 bytes": a limit as the messages name it.
std::string ByteLimitText(std::size_t bytes);

}  // namespace varlo::tags
