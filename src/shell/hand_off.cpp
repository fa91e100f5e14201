#include "hand_off.h"

#include <QComboBox>
#include <cstdlib>

#include "platform/window_channel.h"
#include "player/ui/player_window.h"

namespace varlo::shell {

THandOffReceiver::THandOffReceiver(player::ui::TfrmMP3Player* window)
    : window_(window),
      listener_([this](const platform::TChannelFrame& request, platform::TChannelFrame& reply) {
        return handle(request, reply);
      }),
      testHooks_(std::getenv("VARLO_TEST_HOOKS") != nullptr) {}

bool THandOffReceiver::Listen() { return listener_.Listen(platform::PlayerWindowPath()); }

bool THandOffReceiver::handle(const platform::TChannelFrame& request,
                              platform::TChannelFrame& reply) {
  reply.Kind = request.Kind;
  switch (request.Kind) {
    case platform::WM_COPYDATA: {
      platform::TCopyDataStruct data;
      if (!platform::DecodeCopyData(request.Payload, data)) return false;
      ++copyDataCount_;
      window_->WMCopyData(data);
      return true;
    }
    case platform::wmSetForeground:
      if (!request.Payload.empty()) return false;
      ++foregroundCount_;
      window_->BringToFront();
      return true;
    case platform::wmTestState: {
      if (!testHooks_) return false;
      const QByteArray text = stateText();
      reply.Payload.assign(text.begin(), text.end());
      return true;
    }
    case platform::wmTestMinimize:
      if (!testHooks_) return false;
      window_->showMinimized();
      return true;
    case platform::wmTestClose:
      if (!testHooks_) return false;
      window_->close();
      return true;
    default:
      return false;
  }
}

QByteArray THandOffReceiver::stateText() const {
  QString out;
  for (int i = 0; i < window_->Edit1->count(); ++i)
    out += QStringLiteral("entry\t") + window_->Edit1->itemText(i) + u'\n';
  out += QStringLiteral("file\t") + window_->MediaPlayer1->FileName() + u'\n';
  out += QStringLiteral("playing\t%1\n").arg(window_->IsPlaying ? 1 : 0);
  out += QStringLiteral("fileIndex\t%1\n").arg(window_->FileIndex);
  out += QStringLiteral("copyData\t%1\n").arg(copyDataCount_);
  out += QStringLiteral("foreground\t%1\n").arg(foregroundCount_);
  out += QStringLiteral("minimized\t%1\n").arg(window_->isMinimized() ? 1 : 0);
  out += QStringLiteral("speed\t%1\n").arg(window_->TrackBar1->Position());
  out += QStringLiteral("volume\t%1\n").arg(window_->TrackBar4->Position());
  out +=
      QStringLiteral("mode\t%1\n")
          .arg(window_->MediaPlayer1->IsOpen() ? int(window_->MediaPlayer1->Device().Mode()) : 0);
  out += QStringLiteral("position\t%1\n")
             .arg(window_->MediaPlayer1->IsOpen() ? window_->MediaPlayer1->Position() : 0);
  return out.toUtf8();
}

bool HandOffToRunningInstance(const QStringList& arguments) {
  std::string path;
  if (!platform::FindPlayerWindow(path)) return false;
  // Results are not examined: the running player decides what it can use.
  // One connection for the lot: thousands of files go over in one stream.
  std::vector<platform::TCopyDataStruct> messages;
  messages.reserve(static_cast<std::size_t>(arguments.size()) + 1);
  for (const QString& arg : arguments)
    messages.push_back(platform::CopyDataOfText(arg.toStdU16String()));
  if (!arguments.isEmpty())
    messages.push_back(
        platform::CopyDataOfText((QStringLiteral("play*") + arguments.first()).toStdU16String()));
  platform::TChannelSession session(path);
  platform::SendCopyDataAll(session, messages);
  platform::SetForegroundWindow(session);
  return true;
}

}  // namespace varlo::shell
