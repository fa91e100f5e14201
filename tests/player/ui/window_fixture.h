// A player window on the offscreen platform, bound to a playback on the
// silent test device, in a folder of its own. The message boxes it opens are
// read and closed as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "player/playback.h"
#include "player/settings_paths.h"
#include "player/settings_storage.h"
#include "player/ui/player_window.h"
#include "support/fake_media_device.h"
#include "support/test_env.h"
#include "support/test_files.h"
#include "tags/tag_facade.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace varlo::player::ui::test {

// Runs the event loop until done() holds, for at most timeoutMs; whether it
// came to hold. (Qt's QTRY_ checks tell Qt's test runner, not GoogleTest.)
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
  int Count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    Count += e->type() == QEvent::Paint;
    return false;
  }
};

// Reads each message box as it opens and closes it; the question before the
// first strip is counted and left open for the test to answer.
class BoxReader : public QObject {
 public:
  QStringList Texts;
  int StripQuestions = 0;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (!box) return false;
    if (box->objectName() == QLatin1String("stripQuestion")) {
      ++StripQuestions;
      return false;
    }
    Texts << box->text();
    QMetaObject::invokeMethod(box, "close", Qt::QueuedConnection);
    return false;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qApp->installEventFilter(&boxes_);
    Reopen();
  }

  // A start on the test's folder: a new playback on a new silent device that
  // knows these tracks, and a new window, shown. A later start closes the
  // window first.
  void Reopen(const std::vector<std::pair<QString, std::int64_t>>& tracks = {},
              const QString& stateFolder = QString()) {
    auto fake = std::make_unique<platform::TFakeMediaDevice>();
    platform::TFakeMediaDevice* made = fake.get();
    for (const auto& [name, length] : tracks)
      made->AddTrack(QFile::encodeName(name).toStdString(), length);
    ReopenOn(std::move(fake), stateFolder);
    device = made;
  }
  // The same on another device (the real one); device is then null.
  void ReopenOn(std::unique_ptr<platform::TMediaDevice> on, const QString& stateFolder = QString()) {
    window.reset();
    playback.reset();
    device = nullptr;
    playback = std::make_unique<Playback>(std::move(on));
    window = std::make_unique<PlayerWindow>(playback.get(), QString::fromStdString(dir.Path()));
    if (!stateFolder.isEmpty()) window->setStateFolder(stateFolder);
    window->firstRun();
    window->move(100, 100);
    window->show();
    QApplication::processEvents();
  }

  void TearDown() override {
    window.reset();
    playback.reset();
    qApp->removeEventFilter(&boxes_);
  }

  // The texts of the message boxes opened so far, boxes that wait for the
  // window to be shown included.
  const QStringList& Messages() {
    QApplication::processEvents();
    return boxes_.Texts;
  }
  void ClearMessages() {
    QApplication::processEvents();
    boxes_.Texts.clear();
  }
  int StripQuestions() const { return boxes_.StripQuestions; }
  // The question before the first strip was answered long ago: a ticked
  // DeleteImagesFrames strips at once.
  void StrippingAnsweredBefore() {
    TSettingsStorage(dir.File("VarloPlayer.ini"))
        .WriteBoolean(WindowSettingPath(u"StrippingAsked"), true);
  }

  // A file the fake device plays for lengthMs; lengthMs < 0 makes a file
  // that exists but does not play.
  QString Track(const std::string& name, std::int64_t lengthMs = 180000) {
    const std::string path = dir.File(name);
    varlo::test::WriteFileBytes(path, varlo::test::BytesOf("not a tag, not audio"));
    const QString q = QString::fromStdString(path);
    if (lengthMs >= 0) device->AddTrack(QFile::encodeName(q).toStdString(), lengthMs);
    return q;
  }

  // A track (as Track makes it) whose tag fill writes.
  QString TaggedTrack(const std::string& name, const std::function<void(tags::TID3v2&)>& fill) {
    const QString path = Track(name);
    tags::TID3v2 tag;
    tag.SetFileName(QFile::encodeName(path).toStdString());
    tag.SetActive(true);
    fill(tag);
    tag.Commit();
    return path;
  }

  QString Missing(const std::string& name) { return QString::fromStdString(dir.File(name)); }

  QStringList Entries() const {
    QStringList out;
    for (int i = 0; i < playback->tracks()->count(); ++i) out << playback->tracks()->text(i);
    return out;
  }

  // Name of the file the fake device has open, as the window gave it.
  QString Playing() const { return QString::fromStdString(device->FileName()); }

  // The device plays on by ms; an end it reaches is handled as it is in use.
  void Advance(std::int64_t ms) {
    device->Advance(ms);
    QApplication::processEvents();
  }

  // The pointer comes over the window or leaves it, as the display server
  // tells the window: an enter or a leave.
  void CursorInside(bool inside) {
    const QPoint at = inside ? QPoint(20, 20) : QPoint(-50, -50);
    QCursor::setPos(window->mapToGlobal(at));
    QApplication::processEvents();
    if (inside) {
      QEnterEvent enter(at, at, window->mapToGlobal(at));
      QApplication::sendEvent(window.get(), &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(window.get(), &leave);
    }
    QApplication::processEvents();
  }

  // Runs answer on the first file dialog that opens (a modal one runs its
  // own loop), within the next few seconds.
  void OnFileDialog(std::function<void(QFileDialog* dialog)> answer) {
    auto* timer = new QTimer(window.get());
    timer->setInterval(20);
    auto tries = std::make_shared<int>(250);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, tries] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
          timer->stop();
          timer->deleteLater();
          answer(dialog);
          return;
        }
      if (--*tries == 0) timer->deleteLater();
    });
    timer->start();
  }

  // Types names into the file dialog and accepts it, as a user does; a
  // dialog that stays open (the names do not do) is given up after a while,
  // so that a failing test does not hang.
  static void ChooseInFileDialog(QFileDialog* dialog, const QString& folder, const QString& names) {
    dialog->setDirectory(folder);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(names);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    QTimer::singleShot(5000, dialog, [dialog] {
      if (dialog->isVisible()) dialog->reject();
    });
  }

  varlo::test::TempDir dir;
  std::unique_ptr<Playback> playback;
  std::unique_ptr<PlayerWindow> window;
  platform::TFakeMediaDevice* device = nullptr;

 private:
  BoxReader boxes_;
};

}  // namespace varlo::player::ui::test
