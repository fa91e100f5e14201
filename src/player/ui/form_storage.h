// The window's form storage: its placement and the listed control properties,
// saved to and restored from the settings file under the window's section.
#pragma once

#include <QColor>
#include <string>

#include "player/settings_storage.h"

class QWidget;

namespace varlo::player::ui {

class PlayerWindow;
class ColourBox;


// A toolkit colour as the screen shows it; false for one it cannot show (clNone).
bool colorToQColor(TColor color, const ColourBox& names, QColor& out);
// A plain RGB colour (the table's name is used when one has that value).
TColor qColorToColor(const QColor& color);

// What a stored property holds, and so how it is written and read.
enum class StoredKind { textColour, autoContinue, visible, position, font };

class WindowSettings {
 public:
  WindowSettings(PlayerWindow& window, TSettingsStorage& storage);

  // The placement, then the stored properties in list order, as one update.
  // Failures come back as the exception's text (reported by the caller).
  void saveFormPlacement();
  // Once per run at the first showing. A value that does not convert ends
  // the restoring of the properties after it.
  void restoreFormPlacement();
  bool saved() const { return saved_; }
  bool restored() const { return restored_; }

 private:
  void savePlacement();
  void restorePlacement();
  void saveProperties();
  void restoreProperties();
  // A restore answers false for a value that does not convert.
  void saveProperty(const char16_t* key, StoredKind kind, QWidget* part);
  bool restoreProperty(const char16_t* key, StoredKind kind, QWidget* part);
  std::u16string path(const std::u16string& key) const;

  PlayerWindow& window_;
  TSettingsStorage& storage_;
  bool saved_ = false;
  bool restored_ = false;
};

}  // namespace varlo::player::ui
