// "Jump to track" (Ctrl+J, J): a search field over the track list that
// filters it as the user types; Enter plays the chosen entry, Esc closes.
// The list can be edited here too: Delete removes the chosen entries, Q
// queues them to play next, Alt+Up and Alt+Down or a drag move them.
#pragma once

#include <QDialog>
#include <vector>

class QLineEdit;

namespace varlo::player {
class Playback;
class TrackSearchModel;
}  // namespace varlo::player

namespace varlo::player::ui {

class TrackListView;

class JumpToTrack : public QDialog {
  Q_OBJECT
 public:
  JumpToTrack(Playback* playback, QWidget* parent);

  QLineEdit* searchField() const { return search_; }
  TrackListView* list() const { return list_; }
  TrackSearchModel* model() const { return model_; }

  // Plays the chosen entry (the first shown when none is) and closes.
  void playChosen();
  // The list's indices of the chosen entries.
  std::vector<int> chosen() const;
  void removeChosen();
  void queueChosen();
  // Moves the chosen entry one place up (-1) or down (+1).
  void moveChosen(int step);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showMenu(const QPoint& at);

  Playback* playback_;
  QLineEdit* search_;
  TrackListView* list_;
  TrackSearchModel* model_;
};

}  // namespace varlo::player::ui
