// Serves a per-user socket from the event loop: each request frame is handed
// to the handler on the user-interface thread and answered after it returns.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/local_channel.h"

class QSocketNotifier;

namespace varlo::shell {

class ChannelListener {
 public:
  // Fills the reply and answers true; false drops the request unanswered.
  using THandler =
      std::function<bool(const platform::TChannelFrame& request, platform::TChannelFrame& reply)>;

  explicit ChannelListener(THandler handler);
  ~ChannelListener();
  ChannelListener(const ChannelListener&) = delete;
  ChannelListener& operator=(const ChannelListener&) = delete;

  bool listen(const std::string& path);
  bool isListening() const { return server_.IsListening(); }

 private:
  struct TConnection;
  void acceptAll();
  void serve(const std::shared_ptr<TConnection>& conn);
  void drop(int id);

  THandler handler_;
  platform::TLocalServer server_;
  QSocketNotifier* notifier_ = nullptr;
  std::map<int, std::shared_ptr<TConnection>> connections_;
  int nextId_ = 0;
  // Guards the callbacks that may still run while the listener goes.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace varlo::shell
