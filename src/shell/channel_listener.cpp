#include "channel_listener.h"

#include <QSocketNotifier>
#include <QTimer>
#include <exception>

#include "shell/varlo_application.h"

namespace varlo::shell {

namespace {

// Enough for a burst of senders; more are turned away rather than queued.
constexpr std::size_t kMaxConnections = 16;
// A connection that sends nothing useful for this long is closed.
constexpr int kIdleMs = 10000;
constexpr int kReplyTimeoutMs = 5000;
// Answers held back at most, so that the sender's side never fills up.
constexpr std::size_t kAnswerBatchBytes = 16 * 1024;

void retire(QObject* object) {
  if (auto* notifier = qobject_cast<QSocketNotifier*>(object)) notifier->setEnabled(false);
  if (auto* timer = qobject_cast<QTimer*>(object)) timer->stop();
  object->disconnect();
  object->deleteLater();
}

}  // namespace

struct ChannelListener::TConnection {
  explicit TConnection(int fd) : Conn(fd) {}
  int Id = 0;
  platform::TLocalConnection Conn;
  platform::TFrameReader Reader;
  QSocketNotifier* Notifier = nullptr;
  QTimer* Idle = nullptr;
  bool Busy = false;
  bool Closed = false;
};

ChannelListener::ChannelListener(THandler handler) : handler_(std::move(handler)) {}

ChannelListener::~ChannelListener() {
  *alive_ = false;
  if (notifier_) retire(notifier_);
  for (auto& [id, conn] : connections_) {
    conn->Closed = true;
    retire(conn->Notifier);
    retire(conn->Idle);
    conn->Conn.Close();
  }
  server_.Close();
}

bool ChannelListener::listen(const std::string& path) {
  if (!server_.Listen(path)) return false;
  notifier_ = new QSocketNotifier(server_.Fd(), QSocketNotifier::Read);
  QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { acceptAll(); });
  return true;
}

void ChannelListener::acceptAll() {
  int fd;
  while ((fd = server_.Accept()) >= 0) {
    auto conn = std::make_shared<TConnection>(fd);
    if (connections_.size() >= kMaxConnections) continue;
    conn->Id = ++nextId_;
    std::weak_ptr<TConnection> weak = conn;
    conn->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(conn->Notifier, &QSocketNotifier::activated, conn->Notifier, [this, weak] {
      if (auto c = weak.lock()) serve(c);
    });
    conn->Idle = new QTimer;
    conn->Idle->setSingleShot(true);
    QObject::connect(conn->Idle, &QTimer::timeout, conn->Idle, [this, weak] {
      if (auto c = weak.lock(); c && !c->Busy) drop(c->Id);
    });
    conn->Idle->start(kIdleMs);
    connections_[conn->Id] = conn;
    // The request may be waiting already; a single pass of the loop then serves it.
    serve(conn);
  }
}

void ChannelListener::serve(const std::shared_ptr<TConnection>& conn) {
  if (conn->Closed || conn->Busy) return;
  bool ended = false;
  std::uint8_t buf[4096];
  for (int round = 0; round < 32; ++round) {
    const long n = conn->Conn.ReadSome(buf, sizeof buf);
    if (n < 0) ended = true;
    if (n <= 0) break;
    conn->Reader.Append(buf, static_cast<std::size_t>(n));
  }
  // Quiet while the handler runs: it may run a nested loop, in which unread
  // bytes would wake this again and again.
  conn->Notifier->setEnabled(false);
  // Answers go out together, each once its request is handled: a burst of
  // thousands then costs the sender a few wake-ups, not one per request.
  platform::TChannelBytes answers;
  const auto flush = [&] {
    const bool sent = answers.empty() || conn->Conn.WriteAll(answers, kReplyTimeoutMs);
    answers.clear();
    return sent;
  };
  for (;;) {
    platform::TChannelFrame request;
    const auto result = conn->Reader.Next(request);
    if (result == platform::TFrameReader::frBad) {
      flush();
      return drop(conn->Id);
    }
    if (result == platform::TFrameReader::frNeedMore) break;
    conn->Busy = true;
    platform::TChannelFrame reply;
    bool answer;
    const std::shared_ptr<bool> alive = alive_;
    try {
      answer = handler_(request, reply);
    } catch (const std::exception& e) {
      VarloApplication::showError(QString::fromUtf8(e.what()));
      reply = {request.Kind, {}};
      answer = true;
    } catch (...) {
      VarloApplication::showError(VarloApplication::unknownErrorText());
      reply = {request.Kind, {}};
      answer = true;
    }
    // The handler may have run a nested loop in which all this went away.
    if (!*alive || conn->Closed) return;
    conn->Busy = false;
    if (!answer) {
      flush();
      return drop(conn->Id);
    }
    const platform::TChannelBytes frame = platform::EncodeFrame(reply.Kind, reply.Payload);
    answers.insert(answers.end(), frame.begin(), frame.end());
    if (answers.size() >= kAnswerBatchBytes && !flush()) return drop(conn->Id);
  }
  if (!flush()) return drop(conn->Id);
  conn->Notifier->setEnabled(true);
  // Restarted once per pass, not per frame: a burst brings thousands.
  conn->Idle->start(kIdleMs);
  if (ended) drop(conn->Id);
}

void ChannelListener::drop(int id) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  const std::shared_ptr<TConnection> conn = it->second;
  connections_.erase(it);
  conn->Closed = true;
  retire(conn->Notifier);
  retire(conn->Idle);
  conn->Conn.Close();
}

}  // namespace varlo::shell
