/*
 * Tests the COMM/USLT content frames and the USER terms-of-use frame. They cover reading bodies in
 * each tag version and text encoding, surviving truncated bodies, and round-tripping through
 * commit. Further cases check frame sizes, lookup and creation through the controller, language
 * checks and correction, and dropping duplicate and empty frames on commit. Bodies are built by
 * hand, wrapped with the Frame and Tag helpers and loaded through TagFile, whose tag member is the
 * controller under test.
 */
#include "tags/content_frames.h"

#include <gtest/gtest.h>

#include "tag_file.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Lays out a body in reading order: encoding byte, the language exactly as given (not padded to
// three bytes), description, the caller's terminator, then text without a terminator. The
// terminator is one zero for 8-bit or UTF-8, two for UTF-16, or empty to build a truncated body.
Bytes contentBody(std::uint8_t encoding, const std::string& language, const Bytes& description,
                  const Bytes& terminator, const Bytes& text) {
  return Concat({Bytes{encoding}, BytesOf(language), description, terminator, text});
}

}  // namespace

TEST(ContentFrames, ReadInEveryVersionAndEncoding) {
  Hebrew1255 cp;
  const std::u16string shalom = U(kShalom);
  // Version 2 uses the three-letter IDs COM and ULT. Encodings 2 (UTF-16BE) and 3 (UTF-8) appear
  // only with version 4. Encoding 0 in the 2.3 case must read the single-byte bytes back as the
  // same text as kShalom, and "XXX" is read unchanged.
  struct Case {
    const char* name;
    int version;
    const char* id;
    Bytes body;
    std::string language;
    std::u16string description, text;
  } cases[] = {
      {"2.2 COM", 2, "COM", contentBody(0, "eng", BytesOf("d"), {0}, BytesOf("old")), "eng", u"d",
       u"old"},
      {"2.2 ULT UTF-16", 2, "ULT", contentBody(1, "heb", Utf16LE(shalom), {0, 0}, Utf16LE(u"x")),
       "heb", shalom, u"x"},
      {"2.3 COMM single-byte Hebrew", 3, "COMM",
       contentBody(0, "heb", kShalom1255, {0}, BytesOf("la la")), "heb", shalom, u"la la"},
      {"2.3 USLT UTF-16", 3, "USLT",
       contentBody(1, "heb", Utf16LE(u""), {0, 0}, Utf16LE(u"la " + shalom)), "heb", u"",
       u"la " + shalom},
      {"2.4 COMM UTF-16BE", 4, "COMM",
       contentBody(2, "eng", Utf16BE(shalom), {0, 0}, Utf16BE(u"t")), "eng", shalom, u"t"},
      {"2.4 USLT UTF-8", 4, "USLT", contentBody(3, "XXX", BytesOf(kShalom), {0}, BytesOf(kShalom)),
       "XXX", shalom, shalom},
  };
  for (const auto& c : cases) {
    // The tag carries 50 bytes of padding, which the byte comparison after Commit expects to find
    // again in front of FakeAudio.
    const Bytes tag = Tag(c.version, Frame(c.version, c.id, c.body), 50);
    TagFile f(tag);
    auto* frame = f.At<TID3ContentFrame>(0);
    ASSERT_NE(frame, nullptr) << c.name;
    EXPECT_EQ(frame->Language(), c.language) << c.name;
    EXPECT_EQ(frame->Description(), c.description) << c.name;
    EXPECT_EQ(frame->Text(), c.text) << c.name;
    // Kept in its own encoding, an unchanged frame is written back as it was.
    f.tag.SetWriteEncodingAs(ifeDontCare);
    f.tag.Commit();
    EXPECT_EQ(f.FileBytes(), Concat({tag, FakeAudio()})) << c.name;
  }
}

TEST(ContentFrames, TruncatedBodiesReadWithinTheFrame) {
  // Each body is cut short at a different point, and what was read up to the cut is kept. With
  // fewer than three bytes after the encoding, as in {0,'e','n'}, those bytes become the
  // description and the language stays empty. A lone trailing UTF-16 byte is dropped, and UTF-16
  // without a byte-order mark gives empty strings.
  struct Case {
    const char* name;
    Bytes body;
    std::string language;
    std::u16string description, text;
  } cases[] = {
      {"empty body", {}, "", u"", u""},
      {"encoding only", {0}, "", u"", u""},
      {"short language", {0, 'e', 'n'}, "", u"en", u""},
      {"no description terminator", contentBody(0, "eng", BytesOf("desc"), {}, {}), "eng", u"desc",
       u""},
      {"odd UTF-16 byte", contentBody(1, "eng", Utf16LE(u"a"), {}, {'b'}), "eng", u"a", u""},
      {"UTF-16 without byte-order mark", contentBody(1, "eng", {'a', 0}, {0, 0}, {}), "eng", u"",
       u""},
  };
  for (const auto& c : cases) {
    // The frame after it must not lose a byte to the broken one.
    TagFile f(Tag(
        3, Concat({Frame(3, "COMM", c.body),
                   Frame(3, "COMM", contentBody(0, "ger", BytesOf("n"), {0}, BytesOf("ok")))})));
    // Both frames must be found, so the broken frame's declared size, not its contents, decides
    // where the next frame starts.
    ASSERT_EQ(f.tag.FrameCount(), 2) << c.name;
    auto* frame = f.At<TID3ContentFrame>(0);
    EXPECT_EQ(frame->Language(), c.language) << c.name;
    EXPECT_EQ(frame->Description(), c.description) << c.name;
    EXPECT_EQ(frame->Text(), c.text) << c.name;
    auto* next = f.At<TID3ContentFrame>(1);
    EXPECT_EQ(next->Language(), "ger") << c.name;
    EXPECT_EQ(next->Text(), u"ok") << c.name;
  }
}

TEST(ContentFrames, RoundTripInEveryVersionAndEncoding) {
  Hebrew1255 cp;
  const std::u16string shalom = U(kShalom);
  // Every write setting writes two content frames and a terms-of-use frame, commits, reopens and
  // reads them back.
  for (const WriteSetting& w : AllWriteSettings()) {
    const std::string name = "v2." + std::to_string(w.version) + " encoding " +
                             std::to_string(static_cast<int>(w.encoding));
    TagFile f(Tag(w.version, {}, 64));
    f.tag.SetWriteEncodingAs(w.encoding);
    auto* comm = TID3ContentFrame::FindOrCreate(&f.tag, fiComment);
    comm->SetLanguage("heb");
    comm->SetDescription(shalom);
    comm->SetText(u"la la " + shalom);
    auto* lyrics = TID3ContentFrame::FindOrCreate(&f.tag, fiUnsyncedLyrics);
    lyrics->SetLanguage("eng");
    lyrics->SetText(u"line 1\nline 2");
    auto* terms = TID3TermsOfUseFrame::FindOrCreate(&f.tag);
    terms->SetLanguage("heb");
    terms->SetText(shalom);
    f.CommitAndReopen();

    // ISO-8859-1 is kept when asked for, and the Hebrew text must still read back through the
    // 8-bit code page. UTF-16BE and UTF-8 survive only in version 2.4; every other case, such as
    // UTF-8 in 2.3, comes back as UTF-16.
    TID3Encoding expected = ienUTF_16;
    if (w.encoding == ifeISO_8859_1) expected = ienISO_8859_1;
    if (w.version == 4 && w.encoding == ifeUTF_16BE) expected = ienUTF_16BE;
    if (w.version == 4 && w.encoding == ifeUTF_8) expected = ienUTF_8;
    comm = TID3ContentFrame::Find(&f.tag, fiComment);
    ASSERT_NE(comm, nullptr) << name;
    EXPECT_EQ(comm->Language(), "heb") << name;
    EXPECT_EQ(comm->Description(), shalom) << name;
    EXPECT_EQ(comm->Text(), u"la la " + shalom) << name;
    EXPECT_EQ(comm->Encoding(), expected) << name;
    lyrics = TID3ContentFrame::Find(&f.tag, fiUnsyncedLyrics);
    ASSERT_NE(lyrics, nullptr) << name;
    EXPECT_EQ(lyrics->Description(), u"") << name;
    EXPECT_EQ(lyrics->Text(), u"line 1\nline 2") << name;
    terms = TID3TermsOfUseFrame::Find(&f.tag);
    if (w.version == 2) {
      EXPECT_EQ(terms, nullptr) << "version 2.2 has no terms of use frame";
    } else {
      ASSERT_NE(terms, nullptr) << name;
      EXPECT_EQ(terms->Language(), "heb") << name;
      EXPECT_EQ(terms->Text(), shalom) << name;
    }
  }
}

TEST(ContentFrames, SizeCountsEveryByteWritten) {
  TagFile f(Tag(3, {}, 64));
  auto* comm = TID3ContentFrame::FindOrCreate(&f.tag, fiComment);
  comm->SetLanguage("eng");
  comm->SetDescription(u"ab");
  comm->SetText(u"xyz");
  // Sizes follow the body layout. ISO-8859-1 is description 2 + terminator 1 + text 3 + 4 for
  // encoding and language = 10. UTF-16 adds a 2-byte byte-order mark to each string: 6 + 2 + 8 + 4
  // = 20. UTF-16BE has no mark: 4 + 2 + 6 + 4 = 16.
  EXPECT_EQ(comm->GetFrameSize(ienISO_8859_1), 2u + 1 + 3 + 4);
  EXPECT_EQ(comm->GetFrameSize(ienUTF_16), 6u + 2 + 8 + 4);
  EXPECT_EQ(comm->GetFrameSize(ienUTF_16BE), 4u + 2 + 6 + 4);
  // FrameSize() without an encoding gives the 10 of the ISO-8859-1 layout, and Commit writes that
  // layout with encoding byte 0.
  EXPECT_EQ(comm->FrameSize(), 10u);
  f.tag.Commit();
  EXPECT_EQ(FirstFrameBytes(f.FileBytes(), 3),
            Frame(3, "COMM", contentBody(0, "eng", BytesOf("ab"), {0}, BytesOf("xyz"))));
}

TEST(ContentFrames, FindAndFindOrCreate) {
  TagFile withLyrics(Tag(3, Frame(3, "USLT", contentBody(0, "eng", {}, {0}, BytesOf("la la")))));
  // FindOrCreate returns the USLT frame already in the tag and adds nothing; on a tag without one
  // it adds an empty frame.
  TID3ContentFrame* found = TID3ContentFrame::FindOrCreate(&withLyrics.tag, fiUnsyncedLyrics);
  EXPECT_EQ(found, withLyrics.tag.Frames()[0]);
  EXPECT_EQ(found->Text(), u"la la");
  EXPECT_EQ(withLyrics.tag.FrameCount(), 1);

  TagFile bare(Tag(3, {}, 20));
  TID3ContentFrame* made = TID3ContentFrame::FindOrCreate(&bare.tag, fiUnsyncedLyrics);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->FrameID(), fiUnsyncedLyrics);
  EXPECT_TRUE(made->Description().empty() && made->Text().empty() && made->Language().empty());
  EXPECT_TRUE(made->IsEmpty());
  EXPECT_EQ(TID3ContentFrame::Find(&bare.tag, fiComment), nullptr);
  // AddFrame allows any number of comments, while a second terms-of-use frame is refused below.
  EXPECT_NE(bare.tag.AddFrame(fiComment), nullptr);
  EXPECT_NE(bare.tag.AddFrame(fiComment), nullptr) << "any number of comments";

  // A default-constructed controller was never opened. Find on it or on nullptr returns null,
  // while FindOrCreate throws, and it also throws for a frame ID the class cannot represent, such
  // as TIT2.
  TID3Controller closed;
  EXPECT_EQ(TID3ContentFrame::Find(nullptr, fiComment), nullptr);
  EXPECT_EQ(TID3ContentFrame::Find(&closed, fiComment), nullptr);
  EXPECT_EQ(TID3TermsOfUseFrame::Find(&closed), nullptr);
  EXPECT_EQ(MessageOf([] { TID3ContentFrame::FindOrCreate(nullptr, fiComment); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([] { TID3TermsOfUseFrame::FindOrCreate(nullptr); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([&] { TID3ContentFrame::FindOrCreate(&closed, fiComment); }),
            "Controller is not active");
  EXPECT_EQ(MessageOf([&] { TID3ContentFrame::FindOrCreate(&bare.tag, fiTitle); }),
            "Frame class 'TID3ContentFrame' cannot be used to represent frame ID 'TIT2'");

  TID3TermsOfUseFrame* terms = TID3TermsOfUseFrame::FindOrCreate(&bare.tag);
  // A second FindOrCreate returns the same terms-of-use frame rather than adding another.
  EXPECT_EQ(TID3TermsOfUseFrame::FindOrCreate(&bare.tag), terms);
  EXPECT_EQ(MessageOf([&] { bare.tag.AddFrame(fiTermsOfUse); }),
            "Tag already contains a 'USER' frame");
}

TEST(ContentFrames, LanguageCheck) {
  // heAutoCorrect lowercases a three-letter code, turns "xxx" into "XXX" and replaces anything
  // else with "XXX". heRaise accepts upper case without changing it, and heBoolean reports false
  // and leaves the value. Comments and terms of use are checked the same way.
  struct Case {
    std::string language;
    TID3HandleError mode;
    bool ok;
    std::string after;
  } cases[] = {
      {"ENG", heAutoCorrect, true, "eng"},
      {"eng", heAutoCorrect, true, "eng"},
      {"EN", heAutoCorrect, true, "XXX"},
      {"", heAutoCorrect, true, "XXX"},
      {"xxx", heAutoCorrect, true, "XXX"},
      {"english", heAutoCorrect, true, "XXX"},
      // "XXX" is the standard's unknown language and stays as it is.
      {"XXX", heAutoCorrect, true, "XXX"},
      {"ENG", heRaise, true, "ENG"},
      {"XXX", heRaise, true, "XXX"},
      {"EN", heBoolean, false, "EN"},
      {"heb", heBoolean, true, "heb"},
  };
  TagFile f(Tag(3, {}, 20), "Tag1");
  auto* comm = TID3ContentFrame::FindOrCreate(&f.tag, fiComment);
  auto* terms = TID3TermsOfUseFrame::FindOrCreate(&f.tag);
  for (const auto& c : cases) {
    comm->SetLanguage(c.language);
    terms->SetLanguage(c.language);
    EXPECT_EQ(comm->CheckFrame(c.mode), c.ok) << c.language << " " << int(c.mode);
    EXPECT_EQ(comm->Language(), c.after) << c.language << " " << int(c.mode);
    EXPECT_EQ(terms->CheckFrame(c.mode), c.ok) << c.language << " " << int(c.mode);
    EXPECT_EQ(terms->Language(), c.after) << c.language << " " << int(c.mode);
  }
  // The raised message names the tag, the frame ID and the tag-prefixed frame name, then the
  // value. A three-character value containing a digit is refused too.
  comm->SetLanguage("EN");
  EXPECT_EQ(MessageOf([&] { comm->CheckFrame(heRaise); }),
            "Tag1: Error in frame COMM (Tag1COMM), 'EN' is an invalid language value");
  terms->SetLanguage("ab1");
  EXPECT_EQ(MessageOf([&] { terms->CheckFrame(heRaise); }),
            "Tag1: Error in frame USER (Tag1USER), 'ab1' is an invalid language value");
}

TEST(ContentFrames, CommitCorrectsOrRefusesTheLanguage) {
  // One COMM with language "XXX" and 40 bytes of padding; two commits in a row must leave the file
  // byte for byte as written.
  const Bytes unknown = Tag(3, Frame(3, "COMM", contentBody(0, "XXX", {}, {0}, BytesOf("x"))), 40);
  TagFile f(unknown);
  f.tag.Commit();
  f.tag.Commit();
  EXPECT_EQ(f.FileBytes(), Concat({unknown, FakeAudio()})) << "XXX survives repeated commits";

  // The new lyrics frame has text but an empty language. Without coAutoCorrect, Commit throws and
  // leaves the file unchanged; with it, the language becomes "XXX".
  TID3ContentFrame::FindOrCreate(&f.tag, fiUnsyncedLyrics)->SetText(u"words");
  f.tag.SetOptions({coRemoveEmptyFrames});
  EXPECT_EQ(MessageOf([&] { f.tag.Commit(); }),
            "Error in frame USLT (USLT), '' is an invalid language value");
  EXPECT_EQ(f.FileBytes(), Concat({unknown, FakeAudio()}));
  f.tag.SetOptions({coAutoCorrect, coRemoveEmptyFrames});
  f.CommitAndReopen();
  EXPECT_EQ(TID3ContentFrame::Find(&f.tag, fiUnsyncedLyrics)->Language(), "XXX");
}

TEST(ContentFrames, DuplicatesAndEmptyFramesAreDroppedOnCommit) {
  // Builds a version 2.3 COMM frame in ISO-8859-1 with a zero-terminated description.
  auto comm = [](const char* language, const char* description, const char* text) {
    return Frame(3, "COMM", contentBody(0, language, BytesOf(description), {0}, BytesOf(text)));
  };
  // USER bodies are the encoding byte, language "eng", then the text, with no description.
  const Bytes user = Frame(3, "USER", Concat({Bytes{0}, BytesOf("engfirst")}));
  const Bytes user2 = Frame(3, "USER", Concat({Bytes{0}, BytesOf("engsecond")}));
  // The expected texts are the frames that survive, in file order. A later frame with the same ID,
  // language and exact description is dropped, keeping "1"; any difference, letter case included,
  // keeps both. In the empty case the "XXX" comment without text is empty and goes, while the
  // "eng" one stays.
  struct Case {
    const char* name;
    Bytes frames;
    std::vector<std::u16string> texts;
  } cases[] = {
      {"same language and description",
       Concat({comm("eng", "a", "1"), comm("eng", "a", "2")}),
       {u"1"}},
      {"other description", Concat({comm("eng", "a", "1"), comm("eng", "b", "2")}), {u"1", u"2"}},
      {"other language", Concat({comm("eng", "a", "1"), comm("ger", "a", "2")}), {u"1", u"2"}},
      {"letter case counts", Concat({comm("eng", "a", "1"), comm("eng", "A", "2")}), {u"1", u"2"}},
      {"comment and lyrics",
       Concat({comm("eng", "a", "1"),
               Frame(3, "USLT", contentBody(0, "eng", BytesOf("a"), {0}, BytesOf("2")))}),
       {u"1", u"2"}},
      {"empty comment", Concat({comm("XXX", "", ""), comm("eng", "", "")}), {u""}},
      {"two terms of use", Concat({user, user2}), {u"first"}},
  };
  for (const auto& c : cases) {
    TagFile f(Tag(3, c.frames));
    TouchAll(f.tag);  // as the caller made them
    f.CommitAndReopen();
    std::vector<std::u16string> texts;
    for (int i = 0; i < f.tag.FrameCount(); ++i) {
      if (auto* content = f.At<TID3ContentFrame>(i)) texts.push_back(content->Text());
      if (auto* terms = f.At<TID3TermsOfUseFrame>(i)) texts.push_back(terms->Text());
    }
    EXPECT_EQ(texts, c.texts) << c.name;
  }
}

TEST(ContentFrames, EmptinessUnicodeAndAssign) {
  // What needs Unicode depends on the code page; this case is about 1255.
  struct Keep {
    TCodePage saved = AnsiCodePage();
    ~Keep() { SetAnsiCodePage(saved); }
  } keep;
  SetAnsiCodePage(TCodePage::cpWindows1255);
  TagFile f(Tag(3, {}, 20));
  auto* comm = TID3ContentFrame::FindOrCreate(&f.tag, fiComment);
  comm->SetLanguage("XXX");
  // For a content frame, "XXX" with no description or text counts as empty, but a real language
  // makes it non-empty.
  EXPECT_TRUE(comm->IsEmpty());
  comm->SetLanguage("eng");
  EXPECT_FALSE(comm->IsEmpty());
  EXPECT_FALSE(comm->NeedsUnicode());
  comm->SetDescription(u"\u00D7");  // in the code page
  EXPECT_FALSE(comm->NeedsUnicode());
  comm->SetDescription(u"\u00FF");  // below 256, but not in Windows-1255
  EXPECT_TRUE(comm->NeedsUnicode());
  comm->SetText(U(kShalom));
  EXPECT_TRUE(comm->NeedsUnicode());

  // Assign copies language, description and text from the comment into a lyrics frame; Clear then
  // makes it empty again.
  auto* copy = static_cast<TID3ContentFrame*>(f.tag.AddFrame(fiUnsyncedLyrics));
  copy->Assign(comm);
  EXPECT_EQ(copy->Language(), "eng");
  EXPECT_EQ(copy->Description(), u"\u00FF");
  EXPECT_EQ(copy->Text(), U(kShalom));
  copy->Clear();
  EXPECT_TRUE(copy->IsEmpty());

  auto* terms = TID3TermsOfUseFrame::FindOrCreate(&f.tag);
  // Terms of use differ: only the fresh frame is empty, and "XXX" alone makes it non-empty. The
  // frame is not supported in version 2.2.
  EXPECT_TRUE(terms->IsEmpty());
  terms->SetLanguage("XXX");
  EXPECT_FALSE(terms->IsEmpty());
  EXPECT_FALSE(terms->SupportsVersion(ive2_2));
  EXPECT_TRUE(terms->SupportsVersion(ive2_4));
}
