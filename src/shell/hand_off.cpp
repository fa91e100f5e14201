#include "hand_off.h"

#include <QMetaObject>
#include <QTimer>

#include "platform/hand_off_protocol.h"
#include "platform/hand_off_sender.h"
#include "player/file_names.h"
#include "player/playback.h"
#include "player/ui/player_window.h"
#include "shell/associations.h"

namespace varlo::shell {

HandOffReceiver::HandOffReceiver(player::Playback* playback, player::ui::PlayerWindow* window)
    : playback_(playback),
      window_(window),
      listener_([this](const platform::TChannelFrame& request, platform::TChannelFrame& reply) {
        return handle(request, reply);
      }) {}

bool HandOffReceiver::listen() { return listener_.listen(platform::PlayerSocketPath()); }

void HandOffReceiver::addRequest(std::uint32_t kind, ChannelListener::THandler handler) {
  if (kind == platform::hoText || kind == platform::hoFront || kind == platform::hoFrontActivated)
    return;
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
      onText(QString::fromStdU16String(text));
      return true;
    }
    case platform::hoFront:
    case platform::hoFrontActivated: {
      platform::TActivation activation;
      if (request.Kind == platform::hoFront ? !request.Payload.empty()
                                            : !platform::DecodeActivation(request.Payload,
                                                                          activation))
        return false;
      ++frontRequests_;
      window_->bringToFront(activation);
      // Every start records the association. A later start hands over without
      // the libraries that takes, and ends with this request: the player
      // records it for it once the answer has gone.
      QTimer::singleShot(0, window_, [] { registerAssociation(programFilePath()); });
      return true;
    }
    default: {
      const auto it = added_.find(request.Kind);
      return it != added_.end() && it->second(request, reply);
    }
  }
}

void HandOffReceiver::onText(const QString& text) {
  // A later start hands each path and then the first again to play: that one
  // was listed a moment ago, and a long playlist or a folder is not read twice.
  QString justListed;
  justListed.swap(justListed_);
  QString justListedFirst;
  justListedFirst.swap(justListedFirst_);
  // Only a leading marker plays: here a file name may hold "play*" itself.
  if (text.startsWith(QStringLiteral("play*"))) {
    const QString source = text.mid(5);
    if (!justListedFirst.isEmpty() && source == justListed) {
      QMetaObject::invokeMethod(
          playback_, [playback = playback_, file = justListedFirst] { playback->load(file); },
          Qt::QueuedConnection);
      return;
    }
    // Playlists stand for the files they list; the first of them plays, and
    // the list goes on from where it stood.
    const std::vector<player::TPlaylistEntry> files = window_->expandSources({source});
    playback_->add(files);
    // Played once the sender has its answer: a later start ends without
    // waiting for the file to open.
    if (!files.empty())
      QMetaObject::invokeMethod(
          playback_,
          [playback = playback_, file = player::FileNameText(files.front().Path)] {
            playback->load(file);
          },
          Qt::QueuedConnection);
    return;
  }
  const std::vector<player::TPlaylistEntry> files = window_->expandSources({text});
  playback_->add(files);
  if (!files.empty()) {
    justListed_ = text;
    justListedFirst_ = player::FileNameText(files.front().Path);
  }
  window_->bringToFront();
}

bool handOffToRunningInstance(const QStringList& arguments) {
  std::vector<std::u16string> paths;
  paths.reserve(static_cast<std::size_t>(arguments.size()));
  for (const QString& arg : arguments) paths.push_back(arg.toStdU16String());
  return platform::SendToRunningPlayer(paths);
}

}  // namespace varlo::shell
