/*
 * Carries framed requests over per-user Unix stream sockets. TLocalServer claims a name by holding
 * an exclusive flock on a sibling ".lock" file before it replaces any stale socket and binds a new
 * one. It accepts only peers whose SO_PEERCRED uid is ours, and ConnectChannel applies the same
 * check from the client side. A frame is "VRLO", then the kind and the length, then the payload;
 * EncodeFrame or RequestAll builds it, and TFrameReader cuts it back out of a byte stream.
 * TChannelSession keeps one connection: Request sends one frame and waits for one answer, while
 * RequestAll pipelines a whole batch, writing and reading in one poll loop.
 */
#include "local_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace varlo::platform {

namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'R', 'L', 'O'};

void putU32(TChannelBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t getU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// False for an empty path or one that leaves no room for a terminating zero in sun_path; the
// memset supplies that zero.
bool fillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// Clamped at zero, never negative: poll treats a negative timeout as waiting forever, while zero
// makes a passed deadline fail at once.
int remainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int rc = ::poll(&p, 1, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    return rc > 0;
  }
}

}  // namespace

TChannelBytes EncodeFrame(std::uint32_t kind, const TChannelBytes& payload) {
  TChannelBytes out(std::begin(kMagic), std::end(kMagic));
  putU32(out, kind);
  putU32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

void TFrameReader::Append(const std::uint8_t* data, std::size_t size) {
  // What was taken goes before the buffer grows, not at every frame: a burst
  // of thousands would move the rest of the buffer once per frame.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

TFrameReader::TResult TFrameReader::Next(TChannelFrame& frame) {
  const std::size_t available = buffer_.size() - start_;
  if (available == 0) return frNeedMore;
  const std::uint8_t* head = buffer_.data() + start_;
  // The magic is compared only as far as bytes have arrived, so a stream that starts wrong fails
  // at its first byte rather than after a full header.
  const std::size_t magicBytes = std::min<std::size_t>(available, 4);
  if (std::memcmp(head, kMagic, magicBytes) != 0) return frBad;
  if (available < kFrameHeaderSize) return frNeedMore;
  // The length sits at offset 8, after the magic and the kind; it is checked before waiting for
  // the payload, so an oversized claim is rejected rather than waited for.
  const std::uint32_t length = getU32(head + 8);
  if (length > kMaxFramePayload) return frBad;
  if (available < kFrameHeaderSize + length) return frNeedMore;
  frame.Kind = getU32(head + 4);
  frame.Payload.assign(head + kFrameHeaderSize, head + kFrameHeaderSize + length);
  start_ += kFrameHeaderSize + length;
  // Once every byte has been taken, the buffer is emptied outright, so one frame per read never
  // makes it grow.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return frComplete;
}

bool IsSameUser(uid_t peer, uid_t self) { return peer == self; }

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  return IsSameUser(cred.uid, ::geteuid());
}

TLocalConnection::~TLocalConnection() { Close(); }

void TLocalConnection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

long TLocalConnection::ReadSome(std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    // MSG_DONTWAIT keeps the read from blocking whatever mode the descriptor is in; a zero from
    // recv is the peer's orderly close, reported as -1.
    const ssize_t n = ::recv(fd_, data, size, MSG_DONTWAIT);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) return -1;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

bool TLocalConnection::WriteAll(const TChannelBytes& data, int timeoutMs) {
  if (fd_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    const ssize_t n =
        ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd_, POLLOUT, remainingMs(deadline))) return false;
    } else {
      return false;
    }
  }
  return true;
}

TLocalServer::~TLocalServer() { Close(); }

bool TLocalServer::Listen(const std::string& path) {
  Close();
  sockaddr_un addr{};
  if (!fillAddress(path, addr)) return false;
  // Another instance holding the name is the normal case; anything else means
  // this process goes without the channel, and the log says why.
  const auto fail = [&path](int lock, int fd, const char* step) {
    LogChannelProblem(path + ": cannot " + step + ": " + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    if (lock >= 0) ::close(lock);
    return false;
  };
  // Whoever holds the lock owns the name; a crashed owner's lock is gone.
  const std::string lockPath = path + ".lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return fail(-1, -1, "open its lock");
  // EWOULDBLOCK means a live server already holds the lock, which is the normal case, so nothing
  // is logged.
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return fail(lock, -1, "lock it");
    ::close(lock);
    return false;
  }
  struct stat st {};
  // lstat, not stat, so a symbolic link at the path is judged as itself and refused rather than
  // followed.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      errno = EEXIST;
      return fail(lock, -1, "replace what lies there");
    }
    // Removing a leftover socket is sound here only because the lock is held, so no live owner can
    // still be serving on it.
    if (::unlink(path.c_str()) != 0) return fail(lock, -1, "remove the old socket");
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(lock, -1, "make a socket");
  // The socket is never open to others, not even for a moment.
  const mode_t old = ::umask(077);
  const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (rc != 0) return fail(lock, fd, "bind");
  // chmod makes 0600 explicit after bind; on failure the fresh socket is removed, and errno is
  // restored for the log message.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
    return fail(lock, fd, "listen");
  }
  // The lock descriptor stays open for the server's life; closing it would let another start claim
  // the name and unlink this socket.
  fd_ = fd;
  lockFd_ = lock;
  path_ = path;
  return true;
}

int TLocalServer::Accept() {
  if (fd_ < 0) return -1;
  for (;;) {
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return -1;
    }
    if (PeerIsSameUser(c)) return c;
    ::close(c);
  }
}

void TLocalServer::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Still under our lock, so the socket removed is ours.
    ::unlink(path_.c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  fd_ = lockFd_ = -1;
  path_.clear();
}

int ConnectChannel(const std::string& path) {
  sockaddr_un addr{};
  if (!fillAddress(path, addr)) return -1;
  // The socket is blocking, so connect finishes before the peer check; later reads and writes pass
  // MSG_DONTWAIT.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  // A server run by someone else gets nothing from us.
  if (rc != 0 || !PeerIsSameUser(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ChannelIsLive(const std::string& path) {
  // A successful connect alone shows a live server; the connection is closed at once without
  // sending a frame.
  const int fd = ConnectChannel(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool TChannelSession::Request(std::uint32_t kind, const TChannelBytes& payload,
                              TChannelFrame* reply, int timeoutMs) {
  if (payload.size() > kMaxFramePayload) return false;
  // Remembered before exchange, which resets conn_ on any failure: only a failure on an older
  // connection earns the retry, never one on a connection just made.
  const bool reused = conn_ != nullptr;
  if (exchange(kind, payload, reply, timeoutMs)) return true;
  // A kept connection the server has dropped: nothing was taken, so one retry is safe.
  return reused && !conn_ && exchange(kind, payload, reply, timeoutMs);
}

bool TChannelSession::exchange(std::uint32_t kind, const TChannelBytes& payload,
                               TChannelFrame* reply, int timeoutMs) {
  if (!conn_) {
    const int fd = ConnectChannel(path_);
    if (fd < 0) return false;
    conn_ = std::make_unique<TLocalConnection>(fd);
  }
  const int fd = conn_->Fd();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto fail = [this] {
    conn_.reset();
    return false;
  };
  if (!conn_->WriteAll(EncodeFrame(kind, payload), timeoutMs)) return fail();
  TFrameReader reader;
  TChannelFrame answer;
  std::uint8_t buf[4096];
  for (;;) {
    switch (reader.Next(answer)) {
      case TFrameReader::frComplete:
        if (reply) *reply = std::move(answer);
        return true;
      case TFrameReader::frBad:
        return fail();
      case TFrameReader::frNeedMore:
        break;
    }
    // Waits only when the reader holds no complete frame; a timeout drops the connection.
    if (!waitFor(fd, POLLIN, remainingMs(deadline))) return fail();
    const long n = conn_->ReadSome(buf, sizeof buf);
    if (n < 0) return fail();
    reader.Append(buf, static_cast<std::size_t>(n));
  }
}

bool TChannelSession::RequestAll(const std::vector<TChannelFrame>& requests, int timeoutMs) {
  // Sized first so the whole stream is built in one allocation; any payload over kMaxFramePayload
  // fails the batch before anything is sent.
  std::size_t total = 0;
  for (const TChannelFrame& r : requests) {
    if (r.Payload.size() > kMaxFramePayload) return false;
    total += kFrameHeaderSize + r.Payload.size();
  }
  TChannelBytes out;
  out.reserve(total);
  for (const TChannelFrame& r : requests) {
    out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
    putU32(out, r.Kind);
    putU32(out, static_cast<std::uint32_t>(r.Payload.size()));
    out.insert(out.end(), r.Payload.begin(), r.Payload.end());
  }
  // A kept connection may have been closed by the server: start afresh.
  conn_.reset();
  const int fd = ConnectChannel(path_);
  if (fd < 0) return false;
  conn_ = std::make_unique<TLocalConnection>(fd);
  const auto fail = [this] {
    conn_.reset();
    return false;
  };
  std::size_t sent = 0, answered = 0;
  TFrameReader reader;
  std::uint8_t buf[4096];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (answered < requests.size()) {
    // Answers are read while requests are still going out, so neither side's
    // buffer can fill up and leave both waiting.
    pollfd p{fd, static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0};
    const int rc = ::poll(&p, 1, remainingMs(deadline));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return fail();
    bool moved = false;
    if ((p.revents & POLLOUT) && sent < out.size()) {
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        moved = true;
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return fail();
      }
    }
    // POLLHUP and POLLERR also lead into the read, so a closed connection shows up as ReadSome's
    // -1 once its data is drained.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const long n = conn_->ReadSome(buf, sizeof buf);
      if (n < 0) return fail();
      reader.Append(buf, static_cast<std::size_t>(n));
      TChannelFrame answer;
      for (;;) {
        const auto result = reader.Next(answer);
        if (result == TFrameReader::frBad) return fail();
        if (result == TFrameReader::frNeedMore) break;
        // An answer must have the kind of the oldest unanswered request; an extra answer or one
        // out of order fails the whole batch.
        if (answered >= requests.size() || answer.Kind != requests[answered].Kind) return fail();
        ++answered;
        moved = true;
      }
    }
    // Any progress restarts the deadline, so timeoutMs limits the time without progress, not the
    // whole batch: thousands of texts may take longer than one timeout.
    if (moved) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  }
  return true;
}

bool ChannelRequest(const std::string& path, std::uint32_t kind, const TChannelBytes& payload,
                    TChannelFrame* reply, int timeoutMs) {
  TChannelSession session(path);
  return session.Request(kind, payload, reply, timeoutMs);
}

}  // namespace varlo::platform
