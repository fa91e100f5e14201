#include "hand_off.h"

#include "platform/hand_off_protocol.h"
#include "player/ui/player_window.h"

namespace varlo::shell {

HandOffReceiver::HandOffReceiver(player::ui::PlayerWindow* window)
    : window_(window),
      listener_([this](const platform::TChannelFrame& request, platform::TChannelFrame& reply) {
        return handle(request, reply);
      }) {}

bool HandOffReceiver::Listen() { return listener_.Listen(platform::PlayerSocketPath()); }

void HandOffReceiver::AddRequest(std::uint32_t kind, ChannelListener::THandler handler) {
  if (kind == platform::hoText || kind == platform::hoFront) return;
  added_[kind] = std::move(handler);
}

bool HandOffReceiver::handle(const platform::TChannelFrame& request,
                             platform::TChannelFrame& reply) {
  reply.Kind = request.Kind;
  switch (request.Kind) {
    case platform::hoText: {
      std::u16string text;
      if (!platform::DecodeHandOffText(request.Payload, text)) return false;
      ++textMessages_;
      window_->onHandOffMessage(QString::fromStdU16String(text));
      return true;
    }
    case platform::hoFront:
      if (!request.Payload.empty()) return false;
      ++frontRequests_;
      window_->BringToFront();
      return true;
    default: {
      const auto it = added_.find(request.Kind);
      return it != added_.end() && it->second(request, reply);
    }
  }
}

bool HandOffToRunningInstance(const QStringList& arguments) {
  std::string path;
  if (!platform::FindRunningPlayer(path)) return false;
  // Results are not examined: the running player decides what it can use.
  // One connection for the lot: thousands of files go over in one stream.
  std::vector<std::u16string> texts;
  texts.reserve(static_cast<std::size_t>(arguments.size()) + 1);
  for (const QString& arg : arguments) texts.push_back(arg.toStdU16String());
  if (!arguments.isEmpty())
    texts.push_back((QStringLiteral("play*") + arguments.first()).toStdU16String());
  platform::TChannelSession session(path);
  platform::SendHandOffTexts(session, texts);
  platform::BringPlayerToFront(session);
  return true;
}

}  // namespace varlo::shell
