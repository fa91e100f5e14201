#include "player/ui/interface_translation.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace varlo::player::ui {

namespace {

QLocale& spoken() {
  static QLocale language(QLocale::English, QLocale::UnitedStates);
  return language;
}

}  // namespace

InterfaceTranslation::InterfaceTranslation(const QString& choice, const QStringList& folders) {
  const QLocale wanted = choice.isEmpty() ? QLocale::system() : QLocale(choice);
  auto own = std::make_unique<QTranslator>();
  bool found = false;
  // The locale's languages in the user's order (LANGUAGE, then LANG); a
  // choice is one language.
  for (const QString& folder : folders)
    if ((found = own->load(wanted, QString::fromLatin1(kTranslationFileName), QStringLiteral("_"),
                           folder)))
      break;
  // No translation of our own: English throughout, Qt's buttons too.
  if (!found) return;
  const QLocale language(own->language());
  // Before the program's own, so that a text of both is the program's.
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator((qt_ = std::move(qt)).get());
  QCoreApplication::installTranslator((own_ = std::move(own)).get());
  spoken() = language;
  QApplication::setLayoutDirection(language.textDirection());
}

InterfaceTranslation::~InterfaceTranslation() {
  if (!own_) return;
  QCoreApplication::removeTranslator(own_.get());
  if (qt_) QCoreApplication::removeTranslator(qt_.get());
  spoken() = QLocale(QLocale::English, QLocale::UnitedStates);
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

QLocale InterfaceTranslation::language() { return spoken(); }

}  // namespace varlo::player::ui
