// The media-control player with its button bar: each button first does its
// own device action, then reports the press (PostClick) to the window.
#pragma once

#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "platform/media_device.h"

namespace varlo::player::ui {

enum TransportButton : std::uint8_t {
  btPlay,
  btPause,
  btStop,
  btNext,
  btPrev,
  btStep,
  btBack,
  btRecord,
  btEject
};

class MediaPlayer : public QWidget {
  Q_OBJECT
 public:
  explicit MediaPlayer(QWidget* parent = nullptr);
  ~MediaPlayer() override;

  // The device the bar drives; a real one unless a test gives another.
  void SetDevice(std::unique_ptr<platform::TMediaDevice> device);
  platform::TMediaDevice& Device() { return *device_; }

  QString FileName() const { return fileName_; }
  void SetFileName(const QString& name) { fileName_ = name; }
  // Closes the open device first; raises EMediaError with the device's text.
  void Open();
  void Close();
  void Play();
  void Pause();
  void Stop();
  void Seek(std::int64_t ms);
  std::int64_t Position();
  std::int64_t Length();
  bool IsOpen() const;

  // Presses a button as the user does: the device action, then PostClick.
  // With no device open nothing happens, except that next is still reported.
  void Click(TransportButton button);
  QToolButton* Button(TransportButton button) { return buttons_[button]; }

 signals:
  void PostClick(varlo::player::ui::TransportButton button);

 private:
  std::unique_ptr<platform::TMediaDevice> device_;
  QString fileName_;
  std::array<QToolButton*, 9> buttons_{};
};

// Sends the bar's volume (0..1000) to the device; silent without one.
void SetMediaVolume(MediaPlayer& player, int value);
int GetMediaVolume(MediaPlayer& player);

}  // namespace varlo::player::ui
