/*
 * Connects the "Macros" topic's socket to the program: each execute frame is decoded into lines,
 * split into commands and queued, and the queue goes to the receiver whenever one is set. Requests
 * that arrive before SetOnExecuteMacro wait in the queue.
 */
#include "dde_handler.h"

#include <utility>

#include "platform/dde_channel.h"
#include "shell/dde_commands.h"

namespace varlo::shell {

std::unique_ptr<TDDEHandler> DDEHandler;

TDDEHandler::TDDEHandler(const std::string& service) {
  const std::string path = platform::DdeChannelPath(service, Name().toStdString());
  if (path.empty()) return;
  FDdeServer = std::make_unique<TChannelListener>(
      [this](const platform::TChannelFrame& request, platform::TChannelFrame& reply) {
        // Returning false makes the listener drop the connection unanswered, for any frame that is
        // not an execute request.
        if (request.Kind != platform::WM_DDE_EXECUTE) return false;
        DdeServerExecute(
            ExecuteDataLines(std::string(request.Payload.begin(), request.Payload.end())));
        reply.Kind = platform::WM_DDE_ACK;
        // The acknowledgement code goes out as two bytes, low byte first.
        reply.Payload = {static_cast<std::uint8_t>(platform::kDdeAckProcessed & 0xFF),
                         static_cast<std::uint8_t>(platform::kDdeAckProcessed >> 8)};
        return true;
      });
  // Another instance serving the topic keeps it; this one only queues.
  if (!FDdeServer->Listen(path)) FDdeServer.reset();
}

TDDEHandler::~TDDEHandler() = default;

void TDDEHandler::SetOnExecuteMacro(TMacroEvent receiver) {
  FExecuteMacro = std::move(receiver);
  flush();
}

void TDDEHandler::DdeServerExecute(const QStringList& lines) {
  FQueue << SplitMacroCommands(lines);
  flush();
}

void TDDEHandler::flush() {
  if (!FExecuteMacro || FQueue.isEmpty()) return;
  // The receiver may come back here (a nested loop); it gets each command once.
  const QStringList commands = std::exchange(FQueue, {});
  FExecuteMacro(this, commands);
}

}  // namespace varlo::shell
