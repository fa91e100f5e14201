// Synchronised lyrics: crafted bodies in every version and encoding, a torn
// end, bytes kept when untouched, and both ways through mutagen.
#include "tags/synced_lyrics_frame.h"

#include <gtest/gtest.h>

#include "opened_tag.h"
#include "tags/text_frames.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Builds a SYLT or SLT body: encoding byte, language eng, timestamp format, content type and
// descriptor, then for each entry its text and a 4-byte big-endian time. The caller's terminator
// ends the descriptor and each text: one zero byte for single-byte encodings, two for UTF-16.
// Example: encoding 0, format 2, type 1, no descriptor and the entry la at 1000 give 00 e n g 02
// 01 00 l a 00 00 00 03 E8.
Bytes SyltBody(std::uint8_t encoding, std::uint8_t format, std::uint8_t type,
               const Bytes& descriptor, const Bytes& terminator,
               const std::vector<std::pair<Bytes, std::uint32_t>>& lines) {
  Bytes b = Concat({Bytes{encoding}, BytesOf("eng"), Bytes{format, type}, descriptor, terminator});
  for (const auto& line : lines) b = Concat({b, line.first, terminator, BigEndian(line.second, 4)});
  return b;
}

// Every SYLT frame as mutagen reads it: format, type, language, descriptor,
// then one "time|text" per entry, line feeds shown as \n.
const char* kMutagenList = R"(
import sys
from mutagen.id3 import ID3
for f in ID3(sys.argv[1]).getall("SYLT"):
    print(f.format, f.type, f.lang, f.desc)
    for text, time in f.text:
        print("%d|%s" % (time, text.replace("\n", "\\n")))
)";

const char* kMutagenWrite = R"(
import sys
from mutagen.id3 import ID3, SYLT
t = ID3()
t.add(SYLT(encoding=int(sys.argv[3]), lang="heb", format=2, type=1, desc="d",
           text=[("\nfirst", 1200), ("\n\u05e9\u05dc\u05d5\u05dd", 3456), ("\n", 9000)]))
t.add(SYLT(encoding=0, lang="eng", format=1, type=3, desc="moves", text=[("a", 5)]))
t.save(sys.argv[1], v2_version=int(sys.argv[2]))
)";

// Runs a script with stderr merged in, so an empty result means mutagen raised nothing.
std::string Python(const char* script, const std::string& args) {
  std::string out;
  RunCommand(std::string(kPython) + " -c " + ShellQuote(script) + " " + args + " 2>&1", &out);
  return out;
}

const std::u16string kShalomU = u"\u05E9\u05DC\u05D5\u05DD";

}  // namespace

TEST(SyncedLyricsFrame, ReadInEveryVersionAndEncoding) {
  struct Case {
    const char* name;
    int version;
    const char* id;
    Bytes body;
    TID3TimestampFormat format;
    TID3SyncedContentType type;
    std::vector<TID3SyncedText> lines;
  } cases[] = {
      {"2.2 SLT milliseconds",
       2,
       "SLT",
       SyltBody(0, 2, 1, {}, {0}, {{BytesOf("la"), 1000}, {BytesOf("\nli"), 2500}}),
       tfMilliseconds,
       sctLyrics,
       {{u"la", 1000}, {u"\nli", 2500}}},
      {"2.3 UTF-16 MPEG frames",
       3,
       "SYLT",
       SyltBody(1, 1, 1, Utf16LE(u"d"), {0, 0}, {{Utf16LE(kShalomU), 38}, {Utf16LE(u""), 77}}),
       tfMPEGFrames,
       sctLyrics,
       {{kShalomU, 38}, {u"", 77}}},
      {"2.4 UTF-8 chords",
       4,
       "SYLT",
       SyltBody(3, 2, 5, BytesOf("c"), {0}, {{BytesOf("\xD7\xA9"), 0}}),
       tfMilliseconds,
       sctChord,
       {{u"\u05E9", 0}}},
      // Read on in the order of the last mark, as mutagen does.
      {"2.3 UTF-16, a byte-order mark on the first texts only",
       3,
       "SYLT",
       SyltBody(1, 2, 1, Utf16LE(u""), {0, 0},
                {{Utf16LE(u"a", false), 1}, {Utf16BE(u"\uFEFFb"), 2}, {Utf16BE(u"c"), 3}}),
       tfMilliseconds,
       sctLyrics,
       {{u"a", 1}, {u"b", 2}, {u"c", 3}}},
      {"2.4 UTF-16BE",
       4,
       "SYLT",
       SyltBody(2, 2, 1, {}, {0, 0}, {{Utf16BE(u"x"), 70000}}),
       tfMilliseconds,
       sctLyrics,
       {{u"x", 70000}}},
  };
  for (const auto& c : cases) {
    const Bytes tag = Tag(c.version, Frame(c.version, c.id, c.body), 40);
    TagFile f(tag);
    // The first frame must come back typed as TID3SyncedLyricsFrame.
    auto* frame = f.At<TID3SyncedLyricsFrame>(0);
    ASSERT_NE(frame, nullptr) << c.name;
    EXPECT_EQ(frame->ClassName(), "TID3SyncedLyricsFrame");
    EXPECT_EQ(frame->Language(), "eng") << c.name;
    EXPECT_EQ(frame->TimestampFormat(), c.format) << c.name;
    EXPECT_EQ(frame->ContentType(), c.type) << c.name;
    EXPECT_EQ(frame->Lines(), c.lines) << c.name;
    // Find by content type must return this very frame, so lookup goes by the type read from the
    // body.
    EXPECT_EQ(TID3SyncedLyricsFrame::Find(&f.tag, c.type), frame) << c.name;
    // The commit must write the crafted tag back byte for byte, whichever encoding each case used.
    f.tag.SetWriteEncodingAs(ifeDontCare);
    f.tag.Commit();
    EXPECT_EQ(f.FileBytes(), Concat({tag, FakeAudio()})) << c.name;
  }
}

TEST(SyncedLyricsFrame, ATornEndLosesOnlyTheTornEntry) {
  Bytes body = SyltBody(0, 2, 1, {}, {0}, {{BytesOf("ok"), 10}});
  body = Concat({body, BytesOf("torn"), Bytes{0, 0, 0}});  // three of the four time bytes
  // A TIT2 frame follows the torn entry, so the test also shows that reading goes on to the next
  // frame.
  TagFile f(Tag(3, Concat({Frame(3, "SYLT", body), Frame(3, "TIT2", Latin1Text("t"))})));
  auto* frame = f.At<TID3SyncedLyricsFrame>(0);
  ASSERT_NE(frame, nullptr);
  // Only the complete entry ok at 10 remains; the torn one is dropped, not padded.
  EXPECT_EQ(frame->Lines(), (std::vector<TID3SyncedText>{{u"ok", 10}}));
  EXPECT_EQ(TID3TextFrame::Find(&f.tag, fiTitle)->Text(), u"t");
}

TEST(SyncedLyricsFrame, AnUntouchedFrameKeepsItsBytesThroughACommit) {
  // Big-endian byte-order marks: this library would write little-endian ones,
  // so only the kept bytes can give the same frame back.
  const Bytes be = {0xFE, 0xFF, 0x00, 'h', 0x00, 'i'};
  // The descriptor is only a big-endian mark before its two-byte terminator, so it reads as empty.
  // The one entry is hi, marked big-endian, at 400.
  const Bytes sylt = Frame(3, "SYLT", SyltBody(1, 2, 1, {0xFE, 0xFF}, {0, 0}, {{be, 400}}));
  TagFile f(Tag(3, Concat({sylt, Frame(3, "TIT2", Latin1Text("old"))}), 100));
  ASSERT_EQ(f.At<TID3SyncedLyricsFrame>(0)->Lines()[0].Text, u"hi");
  // Changing only the title makes that frame be rewritten while SYLT is left alone.
  TID3TextFrame::Find(&f.tag, fiTitle)->SetText(u"A longer new title");
  f.tag.Commit();
  // A 2.3 frame header is 10 bytes, so the expected body is the crafted frame past its header.
  EXPECT_EQ(BodyInFile(f.path, "SYLT"), Bytes(sylt.begin() + 10, sylt.end()));
  EXPECT_EQ(BodyInFile(f.path, "TIT2"), Latin1Text("A longer new title"));
}

TEST(SyncedLyricsFrame, WrittenFramesReadTheSameInMutagen) {
  for (int version : {3, 4}) {
    TempDir dir;
    const std::string path = dir.File("w.mp3");
    if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
    {
      TID3Controller tag;
      tag.SetFileName(path);
      // The tag is made active before frames are created and committed.
      tag.SetActive(true);
      // FindOrCreate with two content types gives two separate frames. The first keeps its default
      // timestamp format, which mutagen must then report as 2.
      auto* f = TID3SyncedLyricsFrame::FindOrCreate(&tag, sctLyrics);
      f->SetLanguage("heb");
      f->SetDescription(u"d");
      f->SetLines({{u"\nfirst", 1200}, {u"\n" + kShalomU, 3456}, {u"\n", 9000}});
      auto* g = TID3SyncedLyricsFrame::FindOrCreate(&tag, sctMovement);
      g->SetLanguage("eng");
      g->SetTimestampFormat(tfMPEGFrames);
      g->SetDescription(u"moves");
      g->SetLines({{u"a", 5}});
      tag.SetWriteVersionAs(version == 4 ? ifv2_4 : ifv2_3);
      tag.Commit();
    }
    // Expected mutagen output: the codes 2 1 and 1 3 are the ID3 numbers for milliseconds and
    // lyrics, and for MPEG frames and movement.
    EXPECT_EQ(Python(kMutagenList, ShellQuote(path)),
              "2 1 heb d\n1200|\\nfirst\n3456|\\n\u05e9\u05dc\u05d5\u05dd\n9000|\\n\n"
              "1 3 eng moves\n5|a\n")
        << "v2." << version;
  }
}

TEST(SyncedLyricsFrame, MutagenFramesReadTheSameHere) {
  struct Case {
    int version, encoding;
  } cases[] = {{3, 1}, {4, 1}, {4, 2}, {4, 3}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("m.mp3");
    if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
    ASSERT_EQ(Python(kMutagenWrite, ShellQuote(path) + " " + std::to_string(c.version) + " " +
                                        std::to_string(c.encoding)),
              "");
    TID3Controller tag;
    tag.SetFileName(path);
    tag.Open();
    auto* lyrics = TID3SyncedLyricsFrame::Find(&tag, sctLyrics);
    ASSERT_NE(lyrics, nullptr) << c.version << " " << c.encoding;
    // Each text, leading line feeds included, must match what mutagen was given, with the same
    // times.
    EXPECT_EQ(lyrics->Lines(), (std::vector<TID3SyncedText>{
                                   {u"\nfirst", 1200}, {u"\n" + kShalomU, 3456}, {u"\n", 9000}}));
    EXPECT_EQ(lyrics->Language(), "heb");
    EXPECT_EQ(lyrics->Description(), u"d");
    auto* moves = TID3SyncedLyricsFrame::Find(&tag, sctMovement);
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(moves->TimestampFormat(), tfMPEGFrames);
    EXPECT_EQ(moves->Lines(), (std::vector<TID3SyncedText>{{u"a", 5}}));
  }
}

TEST(SyncedLyricsFrame, LyricsAndChordsOfOneLanguageAreBothKept) {
  const Bytes chords = Frame(3, "SYLT", SyltBody(0, 2, 5, {}, {0}, {{BytesOf("Am"), 10}}));
  TagFile f(Tag(
      3, Concat({Frame(3, "SYLT", SyltBody(0, 2, 1, {}, {0}, {{BytesOf("la"), 10}})), chords})));
  // Only the lyrics frame is changed; the chord frame in the same language must survive the commit
  // and reopen.
  TID3SyncedLyricsFrame::Find(&f.tag, sctLyrics)->SetLines({{u"li", 20}});
  f.CommitAndReopen();
  ASSERT_NE(TID3SyncedLyricsFrame::Find(&f.tag, sctChord), nullptr);
  EXPECT_EQ(TID3SyncedLyricsFrame::Find(&f.tag, sctLyrics)->Lines(),
            (std::vector<TID3SyncedText>{{u"li", 20}}));
  // A second lyrics frame of the same language and descriptor is a duplicate.
  auto* again = static_cast<TID3SyncedLyricsFrame*>(f.tag.AddFrame(fiSyncedLyrics));
  again->SetLanguage("eng");
  EXPECT_TRUE(TID3SyncedLyricsFrame::Find(&f.tag, sctLyrics)->IsDuplicateOf(again));
  // The chord frame shares the language and the empty descriptor, so content type must take part
  // in the duplicate check.
  EXPECT_FALSE(TID3SyncedLyricsFrame::Find(&f.tag, sctChord)->IsDuplicateOf(again));
}
