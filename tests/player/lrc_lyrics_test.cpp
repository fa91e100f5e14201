// LRC as found in the wild, as a table of cases.
#include "player/lrc_lyrics.h"

#include <gtest/gtest.h>

#include "tags/text_codec.h"

using namespace varlo::player;

namespace varlo::player {
// gtest calls this to print a TTimedLine in failure messages. It shows the time, the text as
// UTF-8, then each word's time, duration, end mark and the slice of text it covers.
void PrintTo(const TTimedLine& l, std::ostream* os) {
  *os << l.TimeMs << " \"" << tags::ToUtf8(l.Text) << "\"";
  for (const TTimedWord& w : l.Words)
    *os << " [" << w.TimeMs << "+" << w.DurationMs << (w.Ended ? " ended" : "") << " \""
        << tags::ToUtf8(l.Text.substr(w.Start, w.Length)) << "\"]";
}
}  // namespace varlo::player

namespace {

using Lines = std::vector<TTimedLine>;

}  // namespace

// Each case lists the lines ParseLrc must yield, sorted by time. A word is written as {time,
// duration, start, length, ended}, where start and length index the line's text.
TEST(LrcLyrics, ParsesTheFormsFoundInTheWild) {
  struct Case {
    const char* name;
    std::u16string text;
    Lines lines;
  } cases[] = {
      {"whole seconds", u"[01:02]one", {{62000, u"one"}}},
      {"tenths", u"[00:01.5]a", {{1500, u"a"}}},
      {"hundredths", u"[00:01.25]a", {{1250, u"a"}}},
      {"milliseconds", u"[00:01.253]a", {{1253, u"a"}}},
      {"colon before the fraction", u"[00:01:25]a", {{1250, u"a"}}},
      {"long minutes", u"[123:00.00]a", {{7380000, u"a"}}},
      {"several time tags",
       u"[00:03.00][00:01.00]chorus\n[00:02.00]verse",
       {{1000, u"chorus"}, {2000, u"verse"}, {3000, u"chorus"}}},
      {"out of order, same time keeps file order",
       u"[00:05.00]c\n[00:01.00]a\n[00:01.00]b",
       {{1000, u"a"}, {1000, u"b"}, {5000, u"c"}}},
      {"positive offset shows lines sooner",
       u"[offset:+500]\n[00:02.00]a\n[00:00.20]b",
       {{0, u"b"}, {1500, u"a"}}},
      {"negative offset shows them later", u"[00:02.00]a\n[offset:-250]", {{2250, u"a"}}},
      {"header tags are not shown",
       u"[ar:Band]\n[ti:Song]\n[al:Album]\n[by:me]\n[la:en]\n[length: 03:25]\n[re:tool]\n"
       u"[00:01.00]a",
       {{1000, u"a"}}},
      {"word times taken off the text",
       u"[00:01.00]<00:01.00>la <00:01.50>li <b>",
       {{1000, u"la li <b>", {{1000, 500, 0, 2}, {1500, kMaxOpenWordMs, 3, 6}}}}},
      {"word times that taking others off brings together",
       u"[00:01.00]<<00:01.00>00:02.00>a <x<00:03.00>>",
       {{1000, u"a <x>", {{2000, 1000, 0, 4}, {3000, kMaxOpenWordMs, 4, 1}}}}},
      {"several time tags: the words follow each copy",
       u"[00:10.00][00:01.00]<00:01.00>a <00:01.50>b",
       {{1000, u"a b", {{1000, 500, 0, 1}, {1500, kMaxOpenWordMs, 2, 1}}},
        {10000, u"a b", {{10000, 500, 0, 1}, {10500, kMaxOpenWordMs, 2, 1}}}}},
      {"the offset moves the words too",
       u"[offset:+500]\n[00:02.00]<00:02.00>a <00:02.20>b<00:02.60>",
       {{1500, u"a b", {{1500, 200, 0, 1}, {1700, 400, 2, 1, true}}}}},
      {"a time tag made whole by stripping",
       u"[00:01.00][00:02.00<00:01.50>5]",
       {{1000, u""}, {2005, u""}}},
      {"blank timed line is a pause",
       u"[00:01.00]a\n[00:04.00]\n[00:09.00]b",
       {{1000, u"a"}, {4000, u""}, {9000, u"b"}}},
      {"CR LF and spaces", u"  [00:01.00] a b \r\n\r\n", {{1000, u"a b"}}},
      {"bracket in the text after the times", u"[00:01.00][Chorus] la", {{1000, u"[Chorus] la"}}},
      {"spaces between time tags", u"[00:02.00] [00:01.00] x", {{1000, u"x"}, {2000, u"x"}}},
      {"an absurd offset is cut to a day",
       u"[offset:-999999999999]\n[00:01.00]a",
       {{86401000, u"a"}}},
      {"malformed lines skipped",
       u"[00:61.00]bad seconds\n[0a:01.00]letters\n[00:01.0000]long fraction\n"
       u"untimed\n[00:01.00\n[:01.00]x\n[-00:01.00]neg\n[00:02.00]ok",
       {{2000, u"ok"}}},
      {"Hebrew text", u"[00:01.00]\u05E9\u05DC\u05D5\u05DD", {{1000, u"\u05E9\u05DC\u05D5\u05DD"}}},
      {"empty", u"", {}},
  };
  // Some worked values. [123:00.00] is 123 × 60000 = 7380000 ms. Under [offset:+500] the line at
  // 2000 shows at 1500, and the one at 200 is held at 0. An offset of -999999999999 is cut to a
  // day, so 1000 becomes 86400000 + 1000. Stripping <00:01.50> turns [00:02.00…5] into 2.005 s.
  for (const auto& c : cases) EXPECT_EQ(ParseLrc(c.text).Lines, c.lines) << c.name;
}

TEST(LrcLyrics, AHostileFileCannotFillTheMemory) {
  // Builds n copies of one time tag, each of which would give the line one more copy.
  auto timeTags = [](int n) {
    std::u16string t;
    for (int i = 0; i < n; ++i) t += u"[00:01]";
    return t;
  };
  // 300000 tags on one line stop at kMaxLrcLines lines.
  EXPECT_EQ(ParseLrc(timeTags(300000) + u"a").Lines.size(), kMaxLrcLines);
  // With 1000 characters per copy, the text limit stops the copies first, keeping lines × 1000
  // within kMaxLrcTextUnits.
  const TTimedLyrics longLines = ParseLrc(timeTags(20000) + std::u16string(1000, u'x'));
  EXPECT_LT(longLines.Lines.size(), 20000u);
  EXPECT_LE(longLines.Lines.size() * 1000, kMaxLrcTextUnits);
}

TEST(LrcLyrics, KeepsTheHeaderTags) {
  // Values are trimmed, so " Band " gives "Band". [length:03:25.50] is 3 × 60000 + 25500 = 205500
  // ms.
  const TTimedLyrics l =
      ParseLrc(u"[ar: Band ]\n[ti:Song]\n[al:Album]\n[by:me]\n[length:03:25.50]\n[offset:+20]");
  EXPECT_EQ(l.Artist, u"Band");
  EXPECT_EQ(l.Title, u"Song");
  EXPECT_EQ(l.Album, u"Album");
  EXPECT_EQ(l.By, u"me");
  EXPECT_EQ(l.LengthMs, 205500);
  EXPECT_EQ(l.OffsetMs, 20);
}

TEST(LrcLyrics, DecodesEveryEncodingOfAFile) {
  const std::u16string shalom = u"\u05E9\u05DC\u05D5\u05DD";
  const std::string utf8 = "[00:01.00]\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  // The UTF-16 forms are built by hand after the byte-order mark: low byte first for LE, high byte
  // first for BE.
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (char16_t c : u"[00:01.00]" + shalom) {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 0xFF);
  }
  // The ANSI code page is global; it is set to 1255 for the 8-bit case and restored at the end.
  const auto saved = varlo::tags::AnsiCodePage();
  varlo::tags::SetAnsiCodePage(varlo::tags::TCodePage::cpWindows1255);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-8 without one", utf8},
      {"UTF-16LE", le},
      {"UTF-16BE", be},
      {"8-bit in the user's code page", "[00:01.00]\xF9\xEC\xE5\xED"},
  };
  // Each encoding must decode and parse to a single line of the same four letters at 1000 ms.
  for (const auto& c : cases)
    EXPECT_EQ(ParseLrc(DecodeLyricsBytes(c.bytes)).Lines, (Lines{{1000, shalom}})) << c.name;
  varlo::tags::SetAnsiCodePage(saved);
}

TEST(LrcLyrics, TellsLrcInAPlainLyricsFrame) {
  struct Case {
    const char* name;
    std::u16string text;
    bool lrc;
  } cases[] = {
      {"timed lines", u"[ar:x]\n[00:01.00]a\n[00:02.00]b\n", true},
      {"timed with a stray untimed line", u"[00:01.00]a\nb", true},
      {"plain lyrics", u"la la\nli li\n", false},
      {"plain with one bracketed time", u"[00:01] intro\nla\nli\nlo", false},
      {"header tags only", u"[ar:x]\n[ti:y]", false},
      {"empty", u"", false},
  };
  // One bracketed time among untimed lines is not enough, and header tags alone do not count. One
  // stray untimed line among timed ones still counts as LRC.
  for (const auto& c : cases) EXPECT_EQ(IsLrcText(c.text), c.lrc) << c.name;
}

TEST(LrcLyrics, WritesLrcThatReadsBackTheSame) {
  TTimedLyrics l;
  l.Artist = u"Band";
  l.Language = u"he";
  l.LengthMs = 65000;
  l.Lines = {{0, u"a"},
             {1230, u""},
             {2000, u"x y", {{2000, 300, 0, 1}, {2300, 205, 2, 1, true}}},
             {61005, u"\u05D0"},
             {600000, u"b"}};
  // Times are written as mm:ss with two decimals, or three when the milliseconds are not a
  // multiple of 10: 1230 gives 00:01.23 and 61005 gives 01:01.005. The Ended word gets a closing
  // tag at 2300 + 205 = 2505.
  const std::u16string text = LrcText(l);
  EXPECT_EQ(text,
            u"[ar:Band]\n[la:he]\n[length:01:05.00]\n[00:00.00]a\n[00:01.23]\n"
            u"[00:02.00]<00:02.00>x <00:02.30>y<00:02.505>\n[01:01.005]\u05D0\n[10:00.00]b\n");
  // Reading the written text back must give the same lines and header values.
  const TTimedLyrics back = ParseLrc(text);
  EXPECT_EQ(back.Lines, l.Lines);
  EXPECT_EQ(back.Artist, u"Band");
  EXPECT_EQ(back.Language, u"he");
  EXPECT_EQ(back.LengthMs, 65000);
  // PlainText drops the times and joins the texts with newlines, so the pause line stays as an
  // empty line.
  EXPECT_EQ(PlainText(l.Lines), u"a\n\nx y\n\u05D0\nb");
}
