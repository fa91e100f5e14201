#include "media_player.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>

#include "platform/mpg123_device.h"
#include "player/ui/file_names.h"

namespace varlo::player::ui {

namespace {

struct ButtonLook {
  const char* icon;
  const char* hint;
};

// Qt's own pictures, by name: asking the style for them walks every folder of
// the desktop's icon theme, at every start, for names it rarely has. Record is
// not shown.
const ButtonLook kLooks[9] = {
    {"media-play", "Play"},
    {"media-pause", "Pause"},
    {"media-stop", "Stop"},
    {"media-skip-forward", "Next"},
    {"media-skip-backward", "Previous"},
    {"media-seek-forward", "Step"},
    {"media-seek-backward", "Back"},
    {"standardbutton-no", "Record"},
    {"up", "Eject"},
};

QIcon buttonIcon(const char* name) {
  QIcon icon;
  for (int size : {16, 32})
    icon.addFile(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                     .arg(QLatin1String(name))
                     .arg(size),
                 QSize(size, size));
  return icon;
}

}  // namespace

MediaPlayer::MediaPlayer(QWidget* parent)
    : QWidget(parent), device_(std::make_unique<platform::TMpg123Device>()) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (int i = 0; i < 9; ++i) {
    auto* b = new QToolButton(this);
    b->setIcon(buttonIcon(kLooks[i].icon));
    b->setToolTip(QString::fromLatin1(kLooks[i].hint));
    b->setAutoRaise(true);
    buttons_[static_cast<std::size_t>(i)] = b;
    if (i == btRecord) {
      b->hide();
      continue;
    }
    row->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, i] { Click(static_cast<TransportButton>(i)); });
  }
  row->addStretch(1);
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::SetDevice(std::unique_ptr<platform::TMediaDevice> device) {
  device_ = std::move(device);
}

void MediaPlayer::Open() { device_->Open(FileNameBytes(fileName_)); }
void MediaPlayer::Close() { device_->Close(); }
void MediaPlayer::Play() { device_->Play(); }
void MediaPlayer::Pause() { device_->Pause(); }
void MediaPlayer::Stop() { device_->Stop(); }
void MediaPlayer::Seek(std::int64_t ms) { device_->Seek(ms); }
std::int64_t MediaPlayer::Position() { return device_->Position(); }
std::int64_t MediaPlayer::Length() { return device_->Length(); }
bool MediaPlayer::IsOpen() const { return device_->IsOpen(); }

void MediaPlayer::Click(TransportButton button) {
  // Without a device (nothing opened yet, or the last open failed) the
  // buttons have nothing to act on; only next still moves through the list.
  if (!device_->IsOpen()) {
    if (button == btNext) emit PostClick(button);
    return;
  }
  switch (button) {
    case btPlay:
      device_->Play();
      break;
    case btPause:
      if (device_->Mode() == platform::mpPaused)
        device_->Resume();
      else if (device_->Mode() == platform::mpPlaying)
        device_->Pause();
      break;
    case btStop:
      device_->Stop();
      break;
    case btNext:
      device_->Seek(device_->Length());
      break;
    case btPrev:
      device_->Seek(0);
      break;
    default:
      break;  // step, back and eject do nothing for audio
  }
  emit PostClick(button);
}

void SetMediaVolume(MediaPlayer& player, int value) {
  try {
    if (player.IsOpen()) player.Device().SetVolume(value);
  } catch (...) {
  }
}

int GetMediaVolume(MediaPlayer& player) {
  try {
    return player.IsOpen() ? player.Device().Volume() : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace varlo::player::ui
