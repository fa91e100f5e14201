// Per-user local sockets that carry the hand-off and open requests: a folder
// closed to others, one listener per name guarded by a lock file, length-framed
// requests each answered by one reply frame.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varlo::platform {

using TChannelBytes = std::vector<std::uint8_t>;

// A frame: "VRLO", the kind and the payload length (both little-endian
// 32-bit), then the payload.
struct TChannelFrame {
  std::uint32_t Kind = 0;
  TChannelBytes Payload;
};

inline constexpr std::size_t kFrameHeaderSize = 12;
inline constexpr std::uint32_t kMaxFramePayload = 64 * 1024;

TChannelBytes EncodeFrame(std::uint32_t kind, const TChannelBytes& payload);

// Collects bytes from a stream and cuts them into frames.
class TFrameReader {
 public:
  enum TResult { frNeedMore, frComplete, frBad };
  void Append(const std::uint8_t* data, std::size_t size);
  // frBad for a wrong magic or an oversized payload; the stream is then useless.
  TResult Next(TChannelFrame& frame);

 private:
  TChannelBytes buffer_;
  // Where the frames not yet taken begin.
  std::size_t start_ = 0;
};

// The folder of the sockets: XDG_RUNTIME_DIR when it is a folder of ours closed
// to others, else <XDG cache folder>/varlo-player/sockets-<host>, made 0700.
// Empty, and said on stderr, when there is no safe folder.
std::string ChannelFolder();
// The socket path for a name; empty when there is no safe folder or the path
// does not fit a socket address (also said on stderr).
std::string ChannelPath(const std::string& name);
// Says on stderr, once per process, why a channel cannot be had.
void LogChannelProblem(const std::string& message);

// Only the user who runs the program may talk to it.
bool IsSameUser(uid_t peer, uid_t self);
// The connected peer's user id (SO_PEERCRED) checked against ours.
bool PeerIsSameUser(int fd);

// One accepted connection; non-blocking. Closes its descriptor when it goes.
class TLocalConnection {
 public:
  explicit TLocalConnection(int fd) : fd_(fd) {}
  ~TLocalConnection();
  TLocalConnection(const TLocalConnection&) = delete;
  TLocalConnection& operator=(const TLocalConnection&) = delete;
  int Fd() const { return fd_; }
  // Bytes read (> 0), 0 when nothing waits, -1 at the end or on an error.
  long ReadSome(std::uint8_t* data, std::size_t size);
  // The whole block, waiting up to timeoutMs for room; false on failure.
  bool WriteAll(const TChannelBytes& data, int timeoutMs);
  void Close();

 private:
  int fd_;
};

// The listening side of one name. A socket left behind by a dead owner is
// replaced; a live owner keeps it.
class TLocalServer {
 public:
  TLocalServer() = default;
  ~TLocalServer();
  TLocalServer(const TLocalServer&) = delete;
  TLocalServer& operator=(const TLocalServer&) = delete;

  // False when another live server holds the name or the path is unusable.
  bool Listen(const std::string& path);
  bool IsListening() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // The next waiting connection of our own user, or -1 when none waits.
  // Connections of other users are closed at once.
  int Accept();
  // Stops listening and removes the socket.
  void Close();

 private:
  int fd_ = -1;
  int lockFd_ = -1;
  std::string path_;
};

// True when a server of our own user listens at path.
bool ChannelIsLive(const std::string& path);
// Sends one frame and waits up to timeoutMs for the answer. False when nothing
// listens, the server is not ours, or no well-formed answer comes.
bool ChannelRequest(const std::string& path, std::uint32_t kind, const TChannelBytes& payload,
                    TChannelFrame* reply, int timeoutMs);
// Connects to a server of our own user; -1 when none. The caller closes it.
int ConnectChannel(const std::string& path);

// Several requests over one connection, each waiting for its answer as
// ChannelRequest does: a burst of thousands then costs no connection each.
class TChannelSession {
 public:
  explicit TChannelSession(std::string path) : path_(std::move(path)) {}
  // Connects on the first request, and once more when the server closed an
  // idle connection meanwhile.
  bool Request(std::uint32_t kind, const TChannelBytes& payload, TChannelFrame* reply,
               int timeoutMs);
  // Sends the requests in order without waiting for each answer in turn, reading
  // the answers as they come; true when every one was answered in its own kind.
  // Gives up when nothing moves for timeoutMs.
  bool RequestAll(const std::vector<TChannelFrame>& requests, int timeoutMs);

 private:
  bool exchange(std::uint32_t kind, const TChannelBytes& payload, TChannelFrame* reply,
                int timeoutMs);
  std::string path_;
  std::unique_ptr<TLocalConnection> conn_;
};

}  // namespace varlo::platform
