// The row of transport buttons under the position bar. It only reports which
// button was pressed; what each does is the window's to decide.
#pragma once

#include <QToolButton>
#include <QWidget>
#include <array>
#include <cstdint>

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

class TransportButtons : public QWidget {
  Q_OBJECT
 public:
  explicit TransportButtons(QWidget* parent = nullptr);

  QToolButton* button(TransportButton button) { return buttons_[button]; }
  // Presses a button as the user does.
  void click(TransportButton button) { emit clicked(button); }

 signals:
  void clicked(varlo::player::ui::TransportButton button);

 private:
  std::array<QToolButton*, 9> buttons_{};
};

}  // namespace varlo::player::ui
