// The window in Hebrew, from the translation this build made: its texts, its
// menus and messages and Qt's own buttons in Hebrew, laid out right to left
// but for the media controls, which run left to right as on every platform.
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "player/language_setting.h"
#include "player/ui/interface_translation.h"
#include "player/ui/transport_buttons.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

const QStringList kBuiltTranslations = {QStringLiteral(VARLO_TRANSLATIONS_BUILD_DIR)};

// A start whose settings, or whose locale, chose language.
class InterfaceLanguage : public WindowTest {
 protected:
  void SetUp() override {}
  void StartIn(const QString& language) {
    translation_ = std::make_unique<InterfaceTranslation>(language, kBuiltTranslations);
    WindowTest::SetUp();
  }
  void TearDown() override {
    if (window) WindowTest::TearDown();
    translation_.reset();
  }

  // The texts of the context menu's items, submenus' titles included.
  QStringList MenuTexts() {
    QStringList texts;
    QTimer::singleShot(0, window.get(), [&texts] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) texts << a->text();
      menu->close();
    });
    window->showContextMenu(window->mapToGlobal(QPoint(50, 50)));
    return texts;
  }

  // Left edge in the window's coordinates.
  int left(QWidget* w) { return w->mapTo(window.get(), QPoint(0, 0)).x(); }

  std::unique_ptr<InterfaceTranslation> translation_;
};

TEST_F(InterfaceLanguage, HebrewReachesTheControlsMenusMessagesAndQtsOwnButtons) {
  StartIn(QStringLiteral("he"));
  ASSERT_EQ(InterfaceTranslation::language().language(), QLocale::Hebrew);
  // The hints the design fixes, in Hebrew.
  EXPECT_EQ(window->speedBar()->toolTip(), QString::fromUtf8("מהירות גלילת הטקסט"));
  EXPECT_TRUE(window->positionBar()->toolTip().startsWith(
      QString::fromUtf8("מיקום הניגון ברצועה הנוכחית\n")))
      << window->positionBar()->toolTip();
  EXPECT_EQ(window->transportButtons()->button(btStop)->toolTip(), QString::fromUtf8("עצירה"));
  const QStringList menu = MenuTexts();
  for (const char* item : {"פתיחת קבצים...", "ניגון או השהיה", "הודעה כשרצועה מתחילה",
                           "שפה (מההפעלה הבאה)", "אודות VarloPlayer"})
    EXPECT_TRUE(menu.contains(QString::fromUtf8(item))) << item << "\n" << menu.join('|');

  window->trackListBox()->setEditText(Missing("nothing.mp3"));
  window->onOpenClicked();
  EXPECT_EQ(Messages(), QStringList({QString::fromUtf8("הקובץ אינו קיים!")}));
  // The standard buttons come from Qt's own Hebrew.
  QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("אישור"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("ביטול"));
}

TEST_F(InterfaceLanguage, RightToLeftButTheMediaControls) {
  StartIn(QStringLiteral("he"));
  EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
  for (QWidget* w :
       {static_cast<QWidget*>(window.get()), window->topBar(), window->detailsPanel(),
        static_cast<QWidget*>(window->catalogueGrid()), static_cast<QWidget*>(window->speedBar())})
    EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft) << w->metaObject()->className();
  for (QWidget* w :
       {window->bottomBar(), static_cast<QWidget*>(window->positionBar()),
        static_cast<QWidget*>(window->volumeBar()), static_cast<QWidget*>(window->timeReadout()),
        static_cast<QWidget*>(window->transportButtons())})
    EXPECT_EQ(w->layoutDirection(), Qt::LeftToRight) << w->metaObject()->className();

  window->resize(900, 560);
  window->onToolsClicked();
  ASSERT_TRUE(WaitUntil([&] { return window->catalogueGrid()->isVisible(); }));
  QApplication::processEvents();
  const int middle = window->width() / 2;
  // Mirrored: the grid at the left, the About picture left of the open picture, the
  // slideshow at the right of the details, the scrolling text right of the grid.
  EXPECT_LT(left(window->catalogueGrid()) + window->catalogueGrid()->width(), middle);
  EXPECT_LT(left(window->aboutButton()), left(window->openButton()));
  EXPECT_GT(left(window->slideshow()), left(window->detailsValues()));
  EXPECT_GE(window->scrollArea()->x(), window->catalogueGrid()->geometry().right());
  EXPECT_GT(window->scrollArea()->width(), 0);
  EXPECT_EQ(window->credits()->left(), window->scrollArea()->x());
  // Left to right: time runs rightward on the position bar, the volume bar stands right
  // of it, and the buttons go Play, Pause, Stop, Next as everywhere.
  EXPECT_LT(left(window->autoContinueButton()), left(window->positionBar()));
  EXPECT_LT(left(window->positionBar()), left(window->timeReadout()));
  EXPECT_LT(left(window->timeReadout()), left(window->volumeBar()));
  EXPECT_LT(window->volumeBar()->valueAt(10), window->volumeBar()->valueAt(140));
  // The scroll speed's bar is the window's, and mirrors.
  EXPECT_GT(window->speedBar()->valueAt(10), window->speedBar()->valueAt(140));
  TransportButtons* buttons = window->transportButtons();
  EXPECT_LT(left(buttons->button(btPlay)), left(buttons->button(btPause)));
  EXPECT_LT(left(buttons->button(btStop)), left(buttons->button(btNext)));
}

TEST_F(InterfaceLanguage, TheSettingsChoiceIsKeptForTheNextStart) {
  StartIn(QStringLiteral("en"));
  EXPECT_EQ(InterfaceTranslation::language().language(), QLocale::English);
  EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(window->speedBar()->toolTip(), QStringLiteral("Speed to scroll Text"));
  const QString settings = QString::fromStdString(dir.File("VarloPlayer.ini"));
  EXPECT_EQ(window->languageChoice(), QString());
  window->setLanguageChoice(QStringLiteral("he"));
  EXPECT_EQ(Messages(),
            QStringList({QStringLiteral("The new language shows when VarloPlayer starts again.")}));
  // What the next start reads before it makes a window.
  EXPECT_EQ(PeekLanguageSetting(QFile::encodeName(settings).toStdString()), "he");
  window->setLanguageChoice(QString());
  EXPECT_EQ(PeekLanguageSetting(QFile::encodeName(settings).toStdString()), "");
}

}  // namespace
}  // namespace varlo::player::ui::test
