// The interface's language: the program's own translation and Qt's (the
// standard buttons and dialogs), chosen by the settings or by the user's
// locale, installed for as long as the object lives. A language written right
// to left lays the window out right to left.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>

class QTranslator;

namespace varlo::player::ui {

class InterfaceTranslation {
 public:
  // choice: a language code ("he", "en"); empty follows the locale. folders:
  // where the program's translations lie, searched in order. English, the
  // language of the source, needs no translation.
  InterfaceTranslation(const QString& choice, const QStringList& folders);
  InterfaceTranslation(const InterfaceTranslation&) = delete;
  InterfaceTranslation& operator=(const InterfaceTranslation&) = delete;
  ~InterfaceTranslation();

  // The language the interface speaks now: a translation's, else English.
  static QLocale language();

 private:
  std::unique_ptr<QTranslator> own_;
  std::unique_ptr<QTranslator> qt_;
};

// The file name of the program's translations: "varlo-player_he.qm".
inline constexpr char kTranslationFileName[] = "varlo-player";

}  // namespace varlo::player::ui
