/*
 * Builds the track list at the end of start-up. CheckParamStr empties the player's combo box but
 * keeps its edit text, hooks the DDE handler's execute-macro callback, adds each command-line path
 * and plays the first entry. Macros that arrive later only add paths and never start playback.
 */
#include "file_association_form.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "player/ui/player_window.h"
#include "shell/dde_commands.h"
#include "shell/dde_handler.h"

namespace varlo::shell {

TForm1::TForm1(player::ui::TfrmMP3Player* player, TDDEHandler* handler, QStringList arguments,
               QWidget* parent)
    : QWidget(parent), player_(player), handler_(handler), arguments_(std::move(arguments)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(this);
  layout->addWidget(PageControl1);
}

void TForm1::CheckParamStr() {
  QComboBox* list = player_->Edit1;
  const QString text = list->currentText();
  {
    // Blocking the signals keeps clearing the combo box from firing its change signals; the typed
    // text is put back before the block ends.
    const QSignalBlocker block(list);
    list->clear();
    list->setEditText(text);
  }
  if (handler_)
    handler_->SetOnExecuteMacro([this](TDDEHandler* sender, const QStringList& msg) {
      OrvDdeServerExecuteMacro(sender, msg);
    });
  if (arguments_.isEmpty()) return;
  for (const QString& arg : arguments_) player_->AddToList(arg);
  // When no argument produced an entry, nothing is loaded or played.
  if (list->count() == 0) return;
  player_->FileIndex = 0;
  player_->LoadFile(list->itemText(0));
  player_->DoPlay();
}

void TForm1::OrvDdeServerExecuteMacro(TDDEHandler*, const QStringList& Msg) {
  QString path;
  // Only messages that OpenCommandPath accepts add a track; all others are dropped without a word.
  for (const QString& s : Msg)
    if (OpenCommandPath(s, path)) player_->AddToList(path);
}

}  // namespace varlo::shell
