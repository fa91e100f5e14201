/*
 * Tests how file names convert between raw bytes and UTF-16 text. FileNameText decodes valid UTF-8
 * and turns each byte outside a valid sequence into a lone surrogate 0xDC00 plus that byte: 0xFF
 * becomes U+DCFF. FileNameBytes turns that text back into exactly the original bytes, and
 * ShownFileName shows each escape as U+FFFD. A final test checks that an escaped name crosses the
 * hand-off encoding intact.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/hand_off_protocol.h"

namespace varlo::platform {
namespace {

// Each case gives the raw name, the text it must decode to and encode back from, and the text
// shown to a user.
struct NameCase {
  const char* What;
  std::string Bytes;
  std::u16string Text;
  std::u16string Shown;
};

// "shir" (a song) in Windows-1255, as an old FAT drive stores it.
const std::string kHebrew1255 = "\xF9\xE9\xF8";

TEST(FileNames, DecodeUtf8AndEscapeEveryOtherByteLosslessly) {
  const NameCase cases[] = {
      {"ascii", "/music/a b.mp3", u"/music/a b.mp3", u"/music/a b.mp3"},
      {"utf-8 Hebrew", "/m/\xD7\xA9\xD7\x99\xD7\xA8.mp3", u"/m/\u05E9\u05D9\u05E8.mp3",
       u"/m/\u05E9\u05D9\u05E8.mp3"},
      {"outside the BMP", "\xF0\x9F\x8E\xB5", u"\U0001F3B5", u"\U0001F3B5"},
      {"byte 0xFF", "/m/\xFF.mp3", u"/m/\xDCFF.mp3", u"/m/\xFFFD.mp3"},
      {"Windows-1255", "/m/" + kHebrew1255 + ".mp3", u"/m/\xDCF9\xDCE9\xDCF8.mp3",
       u"/m/\xFFFD\xFFFD\xFFFD.mp3"},
      {"a sequence cut short", "a\xD7", u"a\xDCD7", u"a\xFFFD"},
      {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF", u"\xFFFD\xFFFD"},
      // An escape spelt in UTF-8 must stay three bytes, not become one.
      {"encoded surrogate", "\xED\xB3\xBF", u"\xDCED\xDCB3\xDCBF", u"\xFFFD\xFFFD\xFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80",
       u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"U+10080 keeps its pair", "\xF0\x90\x82\x80", u"\U00010080", u"\U00010080"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(FileNameText(c.Bytes), c.Text);
    EXPECT_EQ(FileNameBytes(c.Text), c.Bytes);
    EXPECT_EQ(ShownFileName(c.Text), c.Shown);
  }
}

TEST(FileNames, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Starts at 1, so the zero byte is never in the name; the other 255 byte values run together in
  // one string, so valid and invalid sequences sit side by side.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(FileNameBytes(FileNameText(all)), all);
}

TEST(FileNames, AnEscapedNameCrossesTheHandOffUnchanged) {
  const std::u16string text = u"play*" + FileNameText("/m/" + kHebrew1255 + " \xFF.mp3");
  std::u16string back;
  ASSERT_TRUE(DecodeHandOffText(EncodeHandOffText(text), back));
  EXPECT_EQ(back, text);
  // substr(5) drops the five UTF-16 units of "play*", leaving only the escaped name, which must
  // give back the original bytes.
  EXPECT_EQ(FileNameBytes(back.substr(5)), "/m/" + kHebrew1255 + " \xFF.mp3");
}

}  // namespace
}  // namespace varlo::platform
