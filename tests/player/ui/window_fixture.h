// A player window on the offscreen platform with the silent test device, its
// message boxes captured, in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "player/ui/message_box.h"
#include "player/ui/player_window.h"
#include "player/ui/strip_question.h"
#include "support/fake_media_device.h"
#include "support/test_files.h"
#include "tags/tag_facade.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace varlo::player::ui::test {

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
  int Count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    Count += e->type() == QEvent::Paint;
    return false;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousPresenter_ =
        SetMessagePresenter([this](QWidget*, const QString& text) { messages.push_back(text); });
    // The question before the first strip is counted and answered "Keep
    // stripping" at once, so that a ticked DeleteImagesFrames strips as before.
    previousStripQuestion_ = SetStripQuestionPresenter([this](QWidget*, const QString&,
                                                              StripAnswer answer) {
      ++stripQuestions;
      answer(true);
    });
    window = std::make_unique<PlayerWindow>(QString::fromStdString(dir.Path()));
    auto fake = std::make_unique<platform::TFakeMediaDevice>();
    device = fake.get();
    window->mediaPlayer()->SetDevice(std::move(fake));
    window->FirstRun();
    window->move(100, 100);
    window->show();
    QApplication::processEvents();
  }

  void TearDown() override {
    window.reset();
    SetMessagePresenter(previousPresenter_);
    SetStripQuestionPresenter(previousStripQuestion_);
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
    for (int i = 0; i < window->trackListBox()->count(); ++i)
      out << window->trackListBox()->itemText(i);
    return out;
  }

  // Name of the file the fake device has open, as the window gave it.
  QString Playing() const { return QString::fromStdString(device->FileName()); }

  // The cursor inside or outside the window, with its events delivered.
  void CursorInside(bool inside) {
    QCursor::setPos(inside ? window->mapToGlobal(QPoint(20, 20))
                           : window->mapToGlobal(QPoint(-50, -50)));
    QApplication::processEvents();
  }

  varlo::test::TempDir dir;
  std::unique_ptr<PlayerWindow> window;
  platform::TFakeMediaDevice* device = nullptr;
  QStringList messages;
  int stripQuestions = 0;

 private:
  MessagePresenter previousPresenter_;
  StripQuestionPresenter previousStripQuestion_;
};

}  // namespace varlo::player::ui::test
