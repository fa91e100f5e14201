/*
 * Tests DesktopNotifier against FakeNotifications on the private session bus. The checks cover
 * Notify's arguments and hints, the cover scaled into the image-data hint, replacement ids, quick
 * calls collapsing to the latest, the on/off switch, and a bus with no service. notify does not
 * wait for its answer, so each test polls with WaitFor until the calls or answers it expects have
 * arrived.
 */
#include "shell/desktop_notifier.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QImage>
#include <QSignalSpy>

#include "bus_fakes.h"
#include "private_bus.h"

namespace varlo::shell::test {
namespace {

// The fields of the image-data hint: width, height, row stride, alpha flag, bits per sample,
// channels and pixel bytes.
struct ImageData {
  int Width = 0, Height = 0, RowStride = 0, Bits = 0, Channels = 0;
  bool Alpha = false;
  QByteArray Pixels;
};

ImageData ReadImageData(const QVariant& hint) {
  ImageData out;
  const QDBusArgument arg = hint.value<QDBusArgument>();
  arg.beginStructure();
  // Fields are streamed in the order they were marshalled, alpha before bits. A different order
  // would misread the structure.
  arg >> out.Width >> out.Height >> out.RowStride >> out.Alpha >> out.Bits >> out.Channels >>
      out.Pixels;
  arg.endStructure();
  return out;
}

TEST(DesktopNotifier, NotifiesWithTheCoverAndNoSoundReplacingTheLastOne) {
  FakeNotifications service;
  ASSERT_TRUE(service.registerOnBus());
  DesktopNotifier notifier;
  // A 600 by 300 cover. The longer side becomes 256 and the other follows: 300 × 256 / 600 = 128.
  QImage cover(600, 300, QImage::Format_RGB32);
  cover.fill(QColor(200, 30, 10));
  notifier.notify(QStringLiteral("Song"), QStringLiteral("Band \u2014 Album"), cover);
  // The test waits until the answer has given the notifier an id.
  ASSERT_TRUE(WaitFor([&] { return notifier.lastId() != 0; }));
  ASSERT_EQ(service.Calls.size(), 1u);
  const FakeNotifications::Call& first = service.Calls[0];
  EXPECT_EQ(first.App, QStringLiteral("VarloPlayer"));
  EXPECT_EQ(first.ReplacesId, 0u);
  EXPECT_EQ(first.Summary, QStringLiteral("Song"));
  EXPECT_EQ(first.Body, QStringLiteral("Band \u2014 Album"));
  EXPECT_EQ(first.Hints.value(QStringLiteral("suppress-sound")).toBool(), true);
  EXPECT_EQ(first.Hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("org.varloplayer.VarloPlayer"));
  const ImageData image = ReadImageData(first.Hints.value(QStringLiteral("image-data")));
  EXPECT_EQ(image.Width, 256);  // scaled down, the aspect kept
  EXPECT_EQ(image.Height, 128);
  EXPECT_TRUE(image.Alpha);
  EXPECT_EQ(image.Bits, 8);
  EXPECT_EQ(image.Channels, 4);
  // Rows may be padded, so only a lower bound applies to the stride, while the pixel data is
  // exactly stride times height bytes.
  EXPECT_GE(image.RowStride, 256 * 4);
  ASSERT_EQ(image.Pixels.size(), image.RowStride * image.Height);
  EXPECT_EQ(static_cast<unsigned char>(image.Pixels[0]), 200);  // R, G, B, A
  EXPECT_EQ(static_cast<unsigned char>(image.Pixels[1]), 30);
  // Alpha is 255 because the RGB32 fill is opaque.
  EXPECT_EQ(static_cast<unsigned char>(image.Pixels[3]), 255);

  // The next track replaces it; without a cover there is no picture.
  const uint id = notifier.lastId();
  notifier.notify(QStringLiteral("Next song"), QString(), QImage());
  ASSERT_TRUE(WaitFor([&] { return service.Calls.size() == 2; }));
  // The second call carries the first notification's id.
  EXPECT_EQ(service.Calls[1].ReplacesId, id);
  EXPECT_FALSE(service.Calls[1].Hints.contains(QStringLiteral("image-data")));
}

TEST(DesktopNotifier, QuickChangesSendOnlyTheLatest) {
  FakeNotifications service;
  ASSERT_TRUE(service.registerOnBus());
  DesktopNotifier notifier;
  QSignalSpy answered(&notifier, &DesktopNotifier::answered);
  // Three notifies back to back. The first goes out at once; while its answer is pending, each
  // later one replaces the one waiting, so only two are sent.
  for (const char* title : {"one", "two", "three"})
    notifier.notify(QString::fromLatin1(title), QString(), QImage());
  ASSERT_TRUE(WaitFor([&] { return answered.count() == 2; }));
  ASSERT_EQ(service.Calls.size(), 2u);
  EXPECT_EQ(service.Calls[0].Summary, QStringLiteral("one"));
  EXPECT_EQ(service.Calls[1].Summary, QStringLiteral("three"));
  // The call that is sent replaces the id from the first answer, which is answered's first
  // argument.
  EXPECT_EQ(service.Calls[1].ReplacesId, answered[0][0].toUInt());
}

TEST(DesktopNotifier, TheSwitchTurnsItOff) {
  FakeNotifications service;
  ASSERT_TRUE(service.registerOnBus());
  DesktopNotifier notifier;
  // While disabled, notify sends nothing, so the call after re-enabling is the only one recorded.
  notifier.setEnabled(false);
  notifier.notify(QStringLiteral("silent"), QString(), QImage());
  notifier.setEnabled(true);
  notifier.notify(QStringLiteral("shown"), QString(), QImage());
  ASSERT_TRUE(WaitFor([&] { return !service.Calls.empty(); }));
  ASSERT_TRUE(WaitFor([&] { return notifier.lastId() != 0; }));
  ASSERT_EQ(service.Calls.size(), 1u);
  EXPECT_EQ(service.Calls[0].Summary, QStringLiteral("shown"));
}

TEST(DesktopNotifier, WithoutAServiceNothingHappens) {
  // No FakeNotifications here, so nothing owns the notification name on the private bus.
  DesktopNotifier notifier;
  QSignalSpy answered(&notifier, &DesktopNotifier::answered);
  notifier.notify(QStringLiteral("nobody"), QString(), QImage());
  // The call does not wait for the answer...
  EXPECT_EQ(answered.count(), 0);
  // ...which comes soon, empty.
  ASSERT_TRUE(WaitFor([&] { return answered.count() == 1; }));
  // An answer with no service carries id 0, and lastId stays 0.
  EXPECT_EQ(answered[0][0].toUInt(), 0u);
  EXPECT_EQ(notifier.lastId(), 0u);
}

}  // namespace
}  // namespace varlo::shell::test
