// The error box opens over its window: asked for before the window is on the
// screen (start-up), it waits for the window instead of being mapped first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "player/ui/message_box.h"

namespace varlo::player::ui {
namespace {

QMessageBox* OpenBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

TEST(MessageBox, ABoxAskedForBeforeItsWindowIsShownOpensOverTheShownWindow) {
  for (auto show : {&showError, &showMessage}) {
    QWidget window;
    window.resize(300, 200);
    bool openedEarly = false;
    // Closes a box that opened at once, so that a failure does not hang here.
    QTimer::singleShot(0, [&] {
      if (QMessageBox* box = OpenBox()) {
        openedEarly = true;
        box->close();
      }
    });
    show(&window, QStringLiteral("This cannot be played"));
    EXPECT_FALSE(openedEarly);
    QCoreApplication::processEvents();
    EXPECT_EQ(OpenBox(), nullptr) << "no box while its window is hidden";

    window.show();
    QString text;
    QWidget* parent = nullptr;
    bool windowVisible = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (QMessageBox* box = OpenBox()) {
        text = box->text();
        parent = box->parentWidget();
        windowVisible = window.isVisible();
        box->close();
      }
    });
    poll.start(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 30000));
    poll.stop();
    EXPECT_EQ(text, QStringLiteral("This cannot be played"));
    EXPECT_EQ(parent, &window);
    EXPECT_TRUE(windowVisible);
  }
}

TEST(MessageBox, ABoxForAWindowThatGoesBeforeShowingIsDropped) {
  auto* window = new QWidget;
  showError(window, QStringLiteral("gone"));
  delete window;
  QTest::qWait(50);
  EXPECT_EQ(OpenBox(), nullptr);
}

}  // namespace
}  // namespace varlo::player::ui
