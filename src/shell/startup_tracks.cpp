#include "startup_tracks.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "player/ui/player_window.h"

namespace varlo::shell {

void ListStartupTracks(player::ui::PlayerWindow& window, const QStringList& arguments) {
  QComboBox* list = window.trackListBox();
  // Files a later start handed over during start-up stay, ahead of the
  // command line's, which the first run listed already.
  QStringList handedOver;
  for (int i = 0; i < list->count(); ++i)
    if (!arguments.contains(list->itemText(i), Qt::CaseInsensitive))
      handedOver << list->itemText(i);
  const QString text = list->currentText();
  {
    const QSignalBlocker block(list);
    list->clear();
    list->setEditText(text);
  }
  for (const QString& file : handedOver) window.AddToList(file);
  if (arguments.isEmpty()) return;
  for (const QString& arg : arguments) window.AddToList(arg);
  if (list->count() == 0) return;
  window.SetFileIndex(0);
  window.LoadFile(list->itemText(0));
  window.DoPlay();
}

}  // namespace varlo::shell
