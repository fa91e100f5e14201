// The DDE topic "Macros": execute requests are cut into commands and queued
// until a receiver is set, then handed over as they come.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "shell/channel_listener.h"

namespace varlo::shell {

class TDDEHandler;

using TMacroEvent = std::function<void(TDDEHandler* Sender, const QStringList& Msg)>;

class TDDEHandler {
 public:
  // Serves the topic for the service; an empty service, or one whose socket
  // another instance holds, leaves the handler without a conversation.
  explicit TDDEHandler(const std::string& service);
  ~TDDEHandler();
  TDDEHandler(const TDDEHandler&) = delete;
  TDDEHandler& operator=(const TDDEHandler&) = delete;

  QString Name() const { return QStringLiteral("Macros"); }
  const TMacroEvent& OnExecuteMacro() const { return FExecuteMacro; }
  // Stores the receiver, then hands it what is queued.
  void SetOnExecuteMacro(TMacroEvent receiver);

  // One execute request of the conversation, already cut into lines.
  void DdeServerExecute(const QStringList& lines);

  const QStringList& Queue() const { return FQueue; }
  bool IsServing() const { return FDdeServer && FDdeServer->IsListening(); }

 private:
  void flush();

  std::unique_ptr<TChannelListener> FDdeServer;
  QStringList FQueue;
  TMacroEvent FExecuteMacro;
};

// The program's one handler, from module start-up to the end.
extern std::unique_ptr<TDDEHandler> DDEHandler;

}  // namespace varlo::shell
