// The interface's language in the context menu: the locale's, or one chosen
// for good. The window's texts are made once, so a new choice speaks from the
// next start on, and the menu says so.
#include <QActionGroup>
#include <QMenu>

#include "player/language_setting.h"
#include "player/settings_paths.h"
#include "player/settings_storage.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

QString PlayerWindow::languageChoice() {
  std::u16string value;
  try {
    if (settingsStorage_->TryReadString(WindowSettingPath(kLanguageKey), value) != rsRead)
      return {};
  } catch (const ESettingsError&) {
    return {};
  }
  return QString::fromStdU16String(value);
}

void PlayerWindow::setLanguageChoice(const QString& code) {
  if (code == languageChoice()) return;
  try {
    WriteLanguageSetting(*settingsStorage_, code.toStdString());
  } catch (const std::exception& e) {
    showError(this, QString::fromUtf8(e.what()));
    return;
  }
  showMessage(this, tr("The new language shows when VarloPlayer starts again."));
}

void PlayerWindow::addLanguageMenuItems(QMenu& menu) {
  QMenu* languages = menu.addMenu(tr("Language (from the next start)"));
  languages->setObjectName(QStringLiteral("languageMenu"));
  auto* group = new QActionGroup(languages);
  // Each language by its own name, as a reader of it looks for it.
  const std::pair<QString, QString> choices[] = {
      {QString(), tr("The system's language")},
      {QStringLiteral("en"), QStringLiteral("English")},
      {QStringLiteral("he"), QStringLiteral("\u05e2\u05d1\u05e8\u05d9\u05ea")}};
  const QString chosen = languageChoice();
  for (const auto& [code, name] : choices) {
    QAction* a = languages->addAction(name, this, [this, code = code] { setLanguageChoice(code); });
    a->setCheckable(true);
    a->setChecked(code == chosen);
    a->setData(code);
    group->addAction(a);
  }
}

}  // namespace varlo::player::ui
