/*
 * Tests reading and writing of ID3 user text frames (TXXX, TXX in version 2), link frames (W***)
 * and user link frames (WXXX). Each test builds a tag from raw frame bodies and opens it through
 * OpenedTag. It then reaches frames through Find or FindOrCreate, and for writes commits, reopens
 * and compares the body stored in the file byte for byte. Size checks ask GetFrameSize for the
 * encoding named in the expected body's first byte, so computed and written sizes must agree.
 * Duplicate rules are exercised through CheckFrames in boolean, raising and auto-correcting modes,
 * and a last test reads and writes a tag made by the mid3v2 tool.
 */
#include "tags/user_url_frames.h"

#include <gtest/gtest.h>

#include "opened_tag.h"
#include "tags/id3_error.h"
#include "tags/list_frames.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Runs call and returns the message of the EID3Error it throws, or an empty string when it throws
// none; any other exception escapes and fails the test.
template <class F>
std::string ErrorOf(F&& call) {
  try {
    call();
  } catch (const EID3Error& e) {
    return e.what();
  }
  return "";
}

// Takes an explicit length so that NUL separators inside a literal are kept: Raw("\0mood\0calm",
// 10) is encoding byte 0, "mood", a zero separator, then "calm".
Bytes Raw(const char* bytes, std::size_t n) { return Bytes(bytes, bytes + n); }

// Keeps the list's order, so comparing the result with a vector checks both order and count.
std::vector<std::u16string> ItemsOf(const TStringList& list) {
  std::vector<std::u16string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

}  // namespace

// The first body byte selects the encoding: 0 Latin-1, 1 UTF-16, 2 UTF-16BE, 3 UTF-8. The
// Windows-1255 case is flagged 0 yet expects Hebrew back. The odd UTF-16 case has a single 0xFF
// after the terminator, which must give an empty value rather than an error.
TEST(UserFrames, ReadInEveryEncoding) {
  const std::u16string shalom = U(kShalom);
  struct Case {
    const char* name;
    int version;
    Bytes body;
    std::u16string description, value;
  } cases[] = {
      {"latin-1", 3, Raw("\0mood\0calm", 10), u"mood", u"calm"},
      {"Windows-1255", 3, Concat({Bytes{0}, kShalom1255, Bytes{0}, kShalom1255}), shalom, shalom},
      {"UTF-16", 3, Concat({Bytes{1}, Utf16(shalom), Bytes{0, 0}, Utf16(u"x")}), shalom, u"x"},
      {"UTF-16BE", 4,
       Concat({Bytes{2}, Utf16(u"d", false, true), Bytes{0, 0}, Utf16(shalom, false, true)}), u"d",
       shalom},
      {"UTF-8", 4, Concat({Bytes{3}, BytesOf(kShalom), Bytes{0}, BytesOf("v"), Bytes{0}}), shalom,
       u"v"},
      {"no value", 3, Raw("\0mood", 5), u"mood", u""},
      {"empty", 3, {}, u"", u""},
      {"odd UTF-16", 3, Concat({Bytes{1}, Utf16(u"d"), Bytes{0, 0, 0xFF}}), u"d", u""},
  };
  for (const auto& c : cases) {
    // The TIT2 frame after the TXXX shows that a short, empty or oddly sized body does not swallow
    // the next frame, hence the count of 2.
    OpenedTag o(Tag(c.version, Concat({Frame(c.version, "TXXX", c.body),
                                       Frame(c.version, "TIT2", Latin1Text("t"))})));
    ASSERT_EQ(o.tag.FrameCount(), 2) << c.name;
    TID3UserFrame* f = TID3UserFrame::Find(&o.tag, 0);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->Description(), c.description) << c.name;
    EXPECT_EQ(f->Value(), c.value) << c.name;
  }
}

// The forced write encoding chooses the first body byte. Auto in version 3 writes UTF-16 (1)
// because the Hebrew value needs Unicode, while ISO-8859-1 writes the value as Windows-1255 bytes.
// Version 2 stores the frame under the three-letter name TXX.
TEST(UserFrames, SizeEqualsWhatIsWritten) {
  const std::u16string shalom = U(kShalom);
  struct Case {
    int version;
    TID3ForceEncoding forced;
    Bytes body;
  } cases[] = {
      {3, ifeISO_8859_1, Concat({Bytes{0}, BytesOf("d"), Bytes{0}, kShalom1255})},
      {3, ifeAuto, Concat({Bytes{1}, Utf16(u"d"), Bytes{0, 0}, Utf16(shalom)})},
      {4, ifeUTF_16BE,
       Concat({Bytes{2}, Utf16(u"d", false, true), Bytes{0, 0}, Utf16(shalom, false, true)})},
      {4, ifeUTF_8, Concat({Bytes{3}, BytesOf("d"), Bytes{0}, BytesOf(kShalom)})},
      {2, ifeUTF_16, Concat({Bytes{1}, Utf16(u"d"), Bytes{0, 0}, Utf16(shalom)})},
  };
  for (const auto& c : cases) {
    OpenedTag o(Tag(c.version, {}, 64));
    o.tag.SetWriteEncodingAs(c.forced);
    TID3UserFrame* f = TID3UserFrame::FindOrCreate(&o.tag, 0);
    f->SetDescription(u"d");
    f->SetValue(shalom);
    EXPECT_TRUE(f->NeedsUnicode());
    // For the UTF-8 case the expected size is 1 encoding byte + 1 for "d" + 1 separator + the
    // UTF-8 bytes of the value, with no trailing terminator.
    EXPECT_EQ(f->GetFrameSize(static_cast<TID3Encoding>(c.body[0])), c.body.size());
    o.CommitAndReopen();
    EXPECT_EQ(BodyInFile(o.path, c.version == 2 ? "TXX" : "TXXX"), c.body) << c.version;
    // The frame is looked up again so that the checks run on what was read back from the file, not
    // on the edited object.
    f = TID3UserFrame::Find(&o.tag, 0);
    EXPECT_EQ(f->Description(), u"d");
    EXPECT_EQ(f->Value(), shalom);
  }
}

// Find counts only TXXX frames, so index 1 is the third frame in the tag, after the TIT2. Index 2
// and -1 both give nullptr.
TEST(UserFrames, FindByIndexAndDuplicateDescriptions) {
  OpenedTag o(
      Tag(3, Concat({Frame(3, "TXXX", Raw("\0a\0one", 7)), Frame(3, "TIT2", Latin1Text("t")),
                     Frame(3, "TXXX", Raw("\0a\0two", 7))})));
  ASSERT_NE(TID3UserFrame::Find(&o.tag, 1), nullptr);
  EXPECT_EQ(TID3UserFrame::Find(&o.tag, 0)->Value(), u"one");
  EXPECT_EQ(TID3UserFrame::Find(&o.tag, 1)->Value(), u"two");
  EXPECT_EQ(TID3UserFrame::Find(&o.tag, 2), nullptr);
  EXPECT_EQ(TID3UserFrame::Find(&o.tag, -1), nullptr);
  EXPECT_EQ(TID3UserFrame::FindOrCreate(&o.tag, 1), TID3UserFrame::Find(&o.tag, 1));

  // An index past the last user frame adds exactly one empty frame at the end of the frame list
  // rather than at that index.
  TID3UserFrame* third = TID3UserFrame::FindOrCreate(&o.tag, 7);
  EXPECT_EQ(o.tag.Frames().IndexOf(third), 3) << "appended whatever the index";
  EXPECT_TRUE(third->IsEmpty());
  third->SetDescription(u"a");
  third->SetValue(u"three");
  // Two TXXX frames with the same description "a" pass the check.
  EXPECT_TRUE(o.tag.Frames().CheckFrames(heBoolean)) << "equal descriptions are no duplicates";
  o.CommitAndReopen();
  EXPECT_EQ(o.Names(), (std::vector<std::string>{"TXXX", "TIT2", "TXXX", "TXXX"}));
  EXPECT_EQ(TID3UserFrame::Find(&o.tag, 2)->Value(), u"three");

  // A null controller raises. After Close, Find quietly returns nullptr while FindOrCreate raises.
  EXPECT_EQ(ErrorOf([] { TID3UserFrame::FindOrCreate(nullptr, 0); }), "No controller specified");
  o.tag.Close();
  EXPECT_EQ(TID3UserFrame::Find(&o.tag, 0), nullptr);
  EXPECT_EQ(ErrorOf([&] { TID3UserFrame::FindOrCreate(&o.tag, 0); }), "Controller is not active");
}

TEST(UserFrames, ClearAndAssign) {
  OpenedTag o(Tag(3, Frame(3, "TXXX", Raw("\0a\0one", 7))));
  TID3UserFrame* first = TID3UserFrame::Find(&o.tag, 0);
  TID3UserFrame* second = TID3UserFrame::FindOrCreate(&o.tag, 1);
  second->Assign(first);
  EXPECT_EQ(second->Description(), u"a");
  EXPECT_EQ(second->Value(), u"one");
  // 1 encoding byte + "a" + 1 separator + "one" = 6.
  EXPECT_EQ(second->FrameSize(), 1 + 1 + 1 + 3u);
  second->Clear();
  EXPECT_TRUE(second->IsEmpty());
  // A cleared frame still counts its encoding byte and separator, so its size is 2.
  EXPECT_EQ(second->FrameSize(), 2u);
}

// Link bodies have no encoding byte. A zero byte ends the URL and anything after it is dropped,
// and an empty body is an empty frame.
TEST(URLFrames, ReadWriteAndSizes) {
  struct Case {
    const char* name;
    Bytes body;
    std::string url;
  } cases[] = {
      {"plain", BytesOf("http://a.example"), "http://a.example"},
      {"terminated", Raw("http://a\0junk", 13), "http://a"},
      {"empty", {}, ""},
  };
  for (const auto& c : cases) {
    OpenedTag o(Tag(3, Concat({Frame(3, "WOAR", c.body), Frame(3, "TIT2", Latin1Text("t"))})));
    TID3URLFrame* f = TID3URLFrame::Find(&o.tag, fiWWWArtist);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->URL(), c.url) << c.name;
    EXPECT_EQ(f->IsEmpty(), c.url.empty()) << c.name;
  }

  OpenedTag o(Tag(4, {}, 64));
  o.tag.SetWriteEncodingAs(ifeUTF_16);
  TID3URLFrame* f = TID3URLFrame::FindOrCreate(&o.tag, fiWWWPayment);
  f->SetURL("http://pay.example/\xE9");
  EXPECT_EQ(f->FrameSize(), 20u);
  EXPECT_EQ(f->GetFrameSize(ienUTF_16), 20u) << "no encoding byte";
  EXPECT_FALSE(f->NeedsUnicode());
  o.CommitAndReopen();
  EXPECT_EQ(BodyInFile(o.path, "WPAY"), BytesOf("http://pay.example/\xE9"));
  EXPECT_EQ(TID3URLFrame::Find(&o.tag, fiWWWPayment)->URL(), "http://pay.example/\xE9");
}

// WCOM and WOAR may repeat, but a second WCOP is refused when it is added. CanAddFrame is true for
// WOAR even with two present, and false for WXXX through this class.
TEST(URLFrames, HowManyOfAMember) {
  OpenedTag o(Tag(3, {}, 64));
  auto add = [&](TID3FrameID member, const char* url) {
    auto* f = static_cast<TID3URLFrame*>(o.tag.AddFrame(member));
    f->SetURL(url);
    return f;
  };
  add(fiWWWCommercialInfo, "http://a");
  add(fiWWWCommercialInfo, "http://b");
  add(fiWWWArtist, "http://a");
  add(fiWWWArtist, "http://a");
  add(fiWWWCopyright, "http://c");
  EXPECT_EQ(ErrorOf([&] { add(fiWWWCopyright, "http://d"); }),
            "Tag already contains a 'WCOP' frame");
  EXPECT_TRUE(TID3URLFrame::CanAddFrame(o.tag, fiWWWArtist));
  EXPECT_FALSE(TID3URLFrame::CanAddFrame(o.tag, fiWWWCopyright));
  EXPECT_TRUE(TID3URLFrame::CanAddFrame(o.tag, fiWWWPublisher));
  EXPECT_FALSE(TID3URLFrame::CanAddFrame(o.tag, fiWWWUser));

  // The two WOAR frames share a URL, so they are duplicates. The raising mode names the second one
  // WOAR2, and auto-correction drops it, leaving the order shown.
  EXPECT_FALSE(o.tag.Frames().CheckFrames(heBoolean));
  EXPECT_EQ(ErrorOf([&] { o.tag.Frames().CheckFrames(heRaise); }),
            "Error in frame WOAR (WOAR2), Frame is a duplicate of another frame in the tag");
  EXPECT_TRUE(o.tag.Frames().CheckFrames(heAutoCorrect));
  EXPECT_EQ(o.Names(), (std::vector<std::string>{"WCOM", "WCOM", "WOAR", "WCOP"}));

  // Two copyright pages read from a file are duplicates whatever their URLs.
  OpenedTag twice(Tag(
      3, Concat({Frame(3, "WCOP", BytesOf("http://x")), Frame(3, "WCOP", BytesOf("http://y"))})));
  // Auto-correction leaves both frames as they were read until one of them is touched. Then the
  // touched second frame is removed and the first URL stays.
  EXPECT_TRUE(twice.tag.Frames().CheckFrames(heAutoCorrect));
  EXPECT_EQ(twice.tag.FrameCount(), 2) << "both as read";
  Touch(twice.tag.Frames()[1]);
  EXPECT_TRUE(twice.tag.Frames().CheckFrames(heAutoCorrect));
  EXPECT_EQ(TID3URLFrame::Find(&twice.tag, fiWWWCopyright)->URL(), "http://x");
  EXPECT_EQ(twice.tag.FrameCount(), 1);
}

// The WXXX description follows the encoding byte, but the URL after the separator is stored as
// plain bytes even in the UTF-16 case.
TEST(URLUserFrames, ReadWriteAndFind) {
  const std::u16string shalom = U(kShalom);
  struct Case {
    const char* name;
    Bytes body;
    std::u16string description;
    std::string url;
  } cases[] = {
      {"latin-1", Raw("\0home\0http://a", 14), u"home", "http://a"},
      {"UTF-16", Concat({Bytes{1}, Utf16(shalom), Bytes{0, 0}, BytesOf("http://a")}), shalom,
       "http://a"},
      {"no URL", Raw("\0home", 5), u"home", ""},
      {"empty", {}, u"", ""},
  };
  for (const auto& c : cases) {
    OpenedTag o(Tag(3, Concat({Frame(3, "WXXX", c.body), Frame(3, "TIT2", Latin1Text("t"))})));
    TID3URLUserFrame* f = TID3URLUserFrame::Find(&o.tag, 0);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->Description(), c.description) << c.name;
    EXPECT_EQ(f->URL(), c.url) << c.name;
  }

  struct Written {
    TID3ForceEncoding forced;
    Bytes body;
  } written[] = {
      {ifeAuto, Concat({Bytes{1}, Utf16(shalom), Bytes{0, 0}, BytesOf("http://a")})},
      {ifeISO_8859_1, Concat({Bytes{0}, kShalom1255, Bytes{0}, BytesOf("http://a")})},
      {ifeUTF_8, Concat({Bytes{3}, BytesOf(kShalom), Bytes{0}, BytesOf("http://a")})},
  };
  for (const auto& w : written) {
    // FindOrCreate(0) reuses the existing version 4 frame, so the old description and URL must be
    // fully replaced by the new ones.
    OpenedTag o(Tag(4, Frame(4, "WXXX", Raw("\0old\0http://old", 15))));
    o.tag.SetWriteEncodingAs(w.forced);
    TID3URLUserFrame* f = TID3URLUserFrame::FindOrCreate(&o.tag, 0);
    f->SetDescription(shalom);
    f->SetURL("http://a");
    EXPECT_TRUE(f->NeedsUnicode());
    EXPECT_EQ(f->GetFrameSize(static_cast<TID3Encoding>(w.body[0])), w.body.size());
    o.CommitAndReopen();
    EXPECT_EQ(BodyInFile(o.path, "WXXX"), w.body);
  }

  OpenedTag o(Tag(3, Frame(3, "WXXX", Raw("\0a\0http://a", 11))));
  // With one WXXX present, index 1 creates a second frame; copying the first one's link makes two
  // equal frames that still pass the duplicate check.
  TID3URLUserFrame* second = TID3URLUserFrame::FindOrCreate(&o.tag, 1);
  EXPECT_NE(second, TID3URLUserFrame::Find(&o.tag, 0));
  second->Assign(TID3URLUserFrame::Find(&o.tag, 0));
  EXPECT_EQ(second->URL(), "http://a");
  EXPECT_TRUE(o.tag.Frames().CheckFrames(heBoolean)) << "equal links are no duplicates";
  second->Clear();
  EXPECT_TRUE(second->IsEmpty());
  EXPECT_EQ(ErrorOf([] { TID3URLUserFrame::FindOrCreate(nullptr, 0); }), "No controller specified");
}

// Several values written by mutagen's mid3v2 in a version 2.4 tag.
TEST(RealFilesUserAndLists, Mid3v2MultipleValues) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  // The test needs lame to make the MP3 and mid3v2 to tag it, and it is skipped rather than failed
  // when either is absent.
  if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
  const std::string cmd = "mid3v2 -a A -a " + ShellQuote(kShalom) +
                          " -g Rock -g Pop -g 17 --TXXX mood:calm --TXXX " +
                          ShellQuote(std::string("tempo:") + kShalom) +
                          " --WXXX home:http://a.example --WXXX shop:http://b.example --TLAN eng"
                          " --TLAN fre " +
                          ShellQuote(path) + " >/dev/null 2>&1";
  if (RunCommand(cmd) != 0) GTEST_SKIP() << "mid3v2 is missing";

  TID3Controller c;
  c.SetFileName(path);
  c.Open();
  ASSERT_EQ(c.Version(), ive2_4);
  // Multi-valued text frames are read as lists; the numeric genre "17" is expected back as the
  // text "17", not as a genre name.
  auto lines = [&](TID3FrameID id) {
    return ItemsOf(TID3SimpleListFrame::FindOrCreate(&c, id)->List());
  };
  EXPECT_EQ(lines(fiLeadArtist), (std::vector<std::u16string>{u"A", U(kShalom)}));
  EXPECT_EQ(lines(fiContentType), (std::vector<std::u16string>{u"Rock", u"Pop", u"17"}));
  EXPECT_EQ(lines(fiLanguage), (std::vector<std::u16string>{u"eng", u"fre"}));
  ASSERT_NE(TID3UserFrame::Find(&c, 1), nullptr);
  EXPECT_EQ(TID3UserFrame::Find(&c, 0)->Description(), u"mood");
  EXPECT_EQ(TID3UserFrame::Find(&c, 0)->Value(), u"calm");
  EXPECT_EQ(TID3UserFrame::Find(&c, 1)->Description(), u"tempo");
  EXPECT_EQ(TID3UserFrame::Find(&c, 1)->Value(), U(kShalom));
  ASSERT_NE(TID3URLUserFrame::Find(&c, 1), nullptr);
  EXPECT_EQ(TID3URLUserFrame::Find(&c, 0)->Description(), u"home");
  EXPECT_EQ(TID3URLUserFrame::Find(&c, 0)->URL(), "http://a.example");
  EXPECT_EQ(TID3URLUserFrame::Find(&c, 1)->URL(), "http://b.example");

  // After a commit mutagen still sees the genres, the user texts and the links.
  c.Commit();
  std::string out;
  // translate=False makes mutagen report the stored genre strings without mapping them, and
  // PYTHONIOENCODING makes Python print Hebrew as UTF-8, matching the bytes of kShalom.
  const std::string script =
      "import sys, mutagen.id3 as m\n"
      "t = m.ID3(sys.argv[1], translate=False)\n"
      "print(t['TCON'].text, [(f.desc, f.text) for f in t.getall('TXXX')],"
      " [(f.desc, f.url) for f in t.getall('WXXX')])\n";
  ASSERT_EQ(RunCommand("PYTHONIOENCODING=utf-8 " + std::string(kPython) + " -c " +
                           ShellQuote(script) + " " + ShellQuote(path),
                       &out),
            0);
  EXPECT_EQ(out, "['Rock', 'Pop', '17'] [('mood', ['calm']), ('tempo', ['" + std::string(kShalom) +
                     "'])] [('home', 'http://a.example'), ('shop', 'http://b.example')]\n");
}
