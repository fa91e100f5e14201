#include "startup_tracks.h"

#include <QComboBox>
#include <QSet>
#include <QSignalBlocker>

#include "player/ui/player_window.h"

namespace varlo::shell {

void ListStartupTracks(player::ui::PlayerWindow& window, const QStringList& arguments) {
  QComboBox* list = window.trackListBox();
  // Files a later start handed over during start-up stay, ahead of the
  // command line's, which the first run listed already. They are told apart as
  // the list tells its entries apart, by case-folded names, in a set: a start
  // with thousands of files does not compare each with all the others.
  QSet<QString> named;
  named.reserve(arguments.size());
  for (const QString& arg : arguments) named.insert(arg.toCaseFolded());
  QStringList handedOver;
  for (int i = 0; i < list->count(); ++i)
    if (!named.contains(list->itemText(i).toCaseFolded())) handedOver << list->itemText(i);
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
