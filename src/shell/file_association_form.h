// The hidden window that takes DDE open requests and builds the track list
// from them and the command line at the end of start-up.
#pragma once

#include <QStringList>
#include <QWidget>

class QTabWidget;

namespace varlo::player::ui {
class TfrmMP3Player;
}

namespace varlo::shell {

class TDDEHandler;

class TForm1 : public QWidget {
 public:
  // arguments: the command line's file paths, in order.
  TForm1(player::ui::TfrmMP3Player* player, TDDEHandler* handler, QStringList arguments,
         QWidget* parent = nullptr);

  void CheckParamStr();
  void OrvDdeServerExecuteMacro(TDDEHandler* Sender, const QStringList& Msg);

  QTabWidget* PageControl1 = nullptr;

 private:
  player::ui::TfrmMP3Player* player_;
  TDDEHandler* handler_;
  QStringList arguments_;
};

}  // namespace varlo::shell
