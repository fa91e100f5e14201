/*
 * Tests the frames whose text is a list: simple lists such as artists, genres and languages, and
 * name-and-value lists such as involved people. The cases cover how text is split into items for
 * each frame id, how bodies of 2.3 and 2.4 in every encoding are read, and that a computed size
 * equals the bytes written. They also cover when separate values stay separate or are joined, how
 * checks report and correct bad items, copying between frames, and conversion between versions.
 * Most tests build a tag in memory with OpenedTag, change frames through the library, and then
 * commit, reopen and compare the frame bodies in the file.
 */
#include "tags/list_frames.h"

#include <gtest/gtest.h>

#include "opened_tag.h"
#include "tags/id3_error.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

using Items = std::vector<std::u16string>;

// Copies the items out by index so whole lists compare with EXPECT_EQ.
Items ItemsOf(const TStringList& list) {
  Items items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

TStringList ListOf(const Items& items) {
  TStringList list;
  for (const auto& s : items) list.Add(s);
  return list;
}

// Returns the message of an EID3Error, or "" when the call returns normally; other exceptions pass
// through. An expected "" therefore also accepts an error with an empty message.
template <class F>
std::string ErrorOf(F&& call) {
  try {
    call();
  } catch (const EID3Error& e) {
    return e.what();
  }
  return "";
}

// The length is given explicitly because the literals hold zero bytes that would end a C string;
// Raw("\0A/B\0", 5) keeps all five.
Bytes Raw(const char* bytes, std::size_t n) { return Bytes(bytes, bytes + n); }

}  // namespace

// Every gap gets a separator, empty items included: {A, "", B} joined with " & " is "A &  & B". An
// empty separator simply concatenates.
TEST(ListFrames, SeparatedText) {
  struct Case {
    Items items;
    std::u16string separator, text;
  } cases[] = {
      {{}, u"/", u""},
      {{u"A"}, u"/", u"A"},
      {{u"A", u"B", u"C"}, u"/", u"A/B/C"},
      {{u"A", u"", u"B"}, u" & ", u"A &  & B"},
      {{u"eng", u"fre"}, u"", u"engfre"},
  };
  for (const auto& c : cases) {
    TID3StringList list;
    for (const auto& s : c.items) list.Add(s);
    EXPECT_EQ(list.GetSeparatedText(c.separator), c.text);
  }
}

// Lead artist and composer split at every "/", keeping empty items: "A//B/" gives four items and
// "/" gives two. Languages are cut into 3-character pieces with a short remainder dropped ("engf"
// gives eng, "en" gives nothing). A genre is never split at "/".
TEST(ListFrames, TextToItemsPerMember) {
  struct Case {
    TID3FrameID member;
    std::u16string text;
    Items items;
    std::u16string back;
  } cases[] = {
      {fiLeadArtist, u"A/B", {u"A", u"B"}, u"A/B"},
      {fiLeadArtist, u"A//B/", {u"A", u"", u"B", u""}, u"A//B/"},
      {fiLeadArtist, u"", {}, u""},
      {fiComposer, u"/", {u"", u""}, u"/"},
      {fiLanguage, u"engfre", {u"eng", u"fre"}, u"engfre"},
      {fiLanguage, u"engf", {u"eng"}, u"eng"},
      {fiLanguage, u"en", {}, u""},
      {fiContentType, u"Rock/Pop", {u"Rock/Pop"}, u"Rock/Pop"},
  };
  OpenedTag o(Tag(4, {}, 64));
  for (const auto& c : cases) {
    // The same frame is found again for each repeated member, and each SetText replaces its
    // earlier list.
    TID3SimpleListFrame* f = TID3SimpleListFrame::FindOrCreate(&o.tag, c.member);
    f->SetText(c.text);
    EXPECT_EQ(ItemsOf(f->List()), c.items) << f->FrameName();
    EXPECT_EQ(f->Text(), c.back) << f->FrameName();
    // After SetText the stored size is recalculated for the new list.
    EXPECT_EQ(f->FrameSize(), f->GetFrameSize(ienISO_8859_1)) << "the size follows the list";
  }
  // -1 means no fixed item length. Only languages are fixed at 3, lists without a separator report
  // 0, and only genres use a zero terminator between items.
  struct Kind {
    TID3FrameID member;
    int fixed;
    char16_t separator;
    bool isNull;
  } kinds[] = {{fiLeadArtist, -1, u'/', false},
               {fiLanguage, 3, 0, false},
               {fiContentType, -1, 0, true},
               {fiOrigArtist, -1, u'/', false}};
  for (const auto& k : kinds) {
    TID3SimpleListFrame* f = TID3SimpleListFrame::FindOrCreate(&o.tag, k.member);
    EXPECT_EQ(f->FixedStringLength(), k.fixed);
    EXPECT_EQ(f->Separator(), k.separator);
    EXPECT_EQ(f->IsNullSeparator(), k.isNull);
  }
}

// A TIT2 frame follows each list, so a body read past its size would spoil the count of two
// frames. The joined text uses "/" for artists but nothing for genres and languages. In 2.4,
// terminators separate values, and a "/" inside a UTF-16 value splits it further ("B/C").
TEST(ListFrames, ReadingLists) {
  struct Case {
    const char* name;
    int version;
    const char* id;
    Bytes body;
    Items items;
    std::u16string text;
  } cases[] = {
      {"slashes", 3, "TPE1", Latin1Text("A/B/C"), {u"A", u"B", u"C"}, u"A/B/C"},
      {"trailing terminator", 3, "TPE1", Raw("\0A/B\0", 5), {u"A", u"B"}, u"A/B"},
      {"genres", 3, "TCON", Raw("\0Rock\0Pop\0", 10), {u"Rock", u"Pop"}, u"RockPop"},
      {"genres without last terminator",
       4,
       "TCON",
       Raw("\3Rock\0Pop", 9),
       {u"Rock", u"Pop"},
       u"RockPop"},
      // A short last item is an item all the same.
      {"short last genre", 3, "TCON", Raw("\0Rock\0X\0", 8), {u"Rock", u"X"}, u"RockX"},
      {"short only genre",
       4,
       "TCON",
       Raw("\3"
           "17",
           3),
       {u"17"},
       u"17"},
      {"empty genre in between",
       4,
       "TCON",
       Raw("\3"
           "A\0\0B",
           5),
       {u"A", u"", u"B"},
       u"AB"},
      {"genres in UTF-16",
       3,
       "TCON",
       Concat({Bytes{1}, Utf16(u"Rock"), Bytes{0, 0}, Utf16(u"R"), Bytes{0, 0}}),
       {u"Rock", u"R"},
       u"RockR"},
      {"BOM only", 3, "TCON", Bytes{1, 0xFF, 0xFE}, {}, u""},
      {"empty", 3, "TCON", Bytes{}, {}, u""},
      {"encoding only", 3, "TPE1", Bytes{0}, {}, u""},
      // Version 2.4 writes several values with terminators between them.
      {"values of 2.4",
       4,
       "TPE1",
       Raw("\3"
           "A\0B",
           4),
       {u"A", u"B"},
       u"A/B"},
      {"values of 2.4 in UTF-16",
       4,
       "TPE1",
       Concat({Bytes{1}, Utf16(u"A"), Bytes{0, 0}, Utf16(u"B/C")}),
       {u"A", u"B", u"C"},
       u"A/B/C"},
      {"languages of 2.4",
       4,
       "TLAN",
       Raw("\3"
           "eng\0fre",
           8),
       {u"eng", u"fre"},
       u"engfre"},
      {"languages", 3, "TLAN", Latin1Text("engfreg"), {u"eng", u"fre"}, u"engfre"},
  };
  for (const auto& c : cases) {
    OpenedTag o(Tag(c.version, Concat({Frame(c.version, c.id, c.body),
                                       Frame(c.version, "TIT2", Latin1Text("next"))})));
    ASSERT_EQ(o.tag.FrameCount(), 2) << c.name;
    // At casts the first frame to the list type; a frame of another class would make the ASSERT
    // below fail.
    auto* f = o.At<TID3SimpleListFrame>(0);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(ItemsOf(f->List()), c.items) << c.name;
    EXPECT_EQ(f->Text(), c.text) << c.name;
    // After reading, the size is the one in the frame header, not a recalculated one.
    EXPECT_EQ(f->FrameSize(), c.body.size()) << "reading keeps the size of the header";
  }
}

// Genres are terminated after every item, the last one too, as in "\0Rock\0Pop\0" (10 bytes).
// Artists are joined with "/", and languages are written side by side ("\3engfre", 7 bytes).
TEST(ListFrames, SizeEqualsWhatIsWritten) {
  struct Case {
    TID3FrameID member;
    Items items;
    TID3ForceEncoding forced;
    Bytes body;
  } cases[] = {
      {fiLeadArtist,
       {u"A", u"B"},
       ifeUTF_16,
       Concat({Bytes{1}, Utf16(u"A/B")})},  // 1 + 2 + 2 x 3 = 9
      {fiLeadArtist, {u"A", u"B"}, ifeISO_8859_1, Latin1Text("A/B")},
      {fiLeadArtist, {u"A", u"B"}, ifeUTF_16BE, Concat({Bytes{2}, Utf16(u"A/B", false, true)})},
      {fiContentType, {u"Rock", u"Pop"}, ifeISO_8859_1, Raw("\0Rock\0Pop\0", 10)},
      {fiContentType, {u"Rock", u"Pop"}, ifeUTF_8, Raw("\3Rock\0Pop\0", 10)},
      {fiContentType,
       {u"Rock", u""},
       ifeUTF_16,
       Concat({Bytes{1}, Utf16(u"Rock"), Bytes{0, 0}, Utf16(u""), Bytes{0, 0}})},
      {fiContentType, {u"A"}, ifeUTF_16BE, Bytes{2, 0, 'A', 0, 0}},
      {fiLanguage,
       {u"eng", u"fre"},
       ifeUTF_8,
       Raw("\3"
           "engfre",
           7)},
  };
  for (const auto& c : cases) {
    OpenedTag o(Tag(4, {}, 64));
    // The forced encoding decides the body's first byte, and the expected encoding is read back
    // from that byte.
    o.tag.SetWriteEncodingAs(c.forced);
    TID3SimpleListFrame* f = TID3SimpleListFrame::FindOrCreate(&o.tag, c.member);
    f->SetList(ListOf(c.items));
    const auto encoding = static_cast<TID3Encoding>(c.body[0]);
    const std::string id = f->FrameName();
    EXPECT_EQ(f->GetFrameSize(encoding), c.body.size()) << id;
    o.CommitAndReopen();
    EXPECT_EQ(BodyInFile(o.path, id), c.body) << id;
    f = TID3SimpleListFrame::Find(&o.tag, c.member);
    // A trailing empty genre leaves only its terminator, so reading gives back the list without
    // it.
    if (c.items.back().empty() && c.member == fiContentType) {
      EXPECT_EQ(ItemsOf(f->List()), Items{u"Rock"}) << "a last empty genre is not read back";
    } else {
      EXPECT_EQ(ItemsOf(f->List()), c.items);
    }
  }
}

// Items read as separate values (2.4, or TagLib's older tags) are written so,
// edited or in 2.4; a tag brought to 2.3 joins them with "/".
TEST(ListFrames, SeparateValuesStaySeparateUntilAVersionJoinsThem) {
  struct Case {
    const char* name;
    int version;
    Bytes body;
    TID3Version to;  // the version converted to; the one read when the same
    Bytes written;   // after the items became A, C
  } cases[] = {
      {"2.4 values edited", 4, Raw("\0A\0B", 4), ive2_4, Raw("\0A\0C", 4)},
      {"2.3 values edited", 3, Raw("\0A\0B", 4), ive2_3, Raw("\0A\0C", 4)},
      {"2.3 values to 2.4", 3, Raw("\0A\0B", 4), ive2_4, Raw("\0A\0C", 4)},
      {"2.4 values to 2.3", 4, Raw("\0A\0B", 4), ive2_3, Raw("\0A/C", 4)},
      {"slash to 2.4", 3, Raw("\0A/B", 4), ive2_4, Raw("\0A/C", 4)},
  };
  for (const auto& c : cases) {
    OpenedTag o(Tag(c.version, Frame(c.version, "TPE1", c.body), 64));
    // The tag is converted only when the target differs from the version read.
    if (c.to != o.tag.Version()) o.tag.ChangeToVersion(c.to);
    TID3SimpleListFrame* f = TID3SimpleListFrame::Find(&o.tag, fiLeadArtist);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(ItemsOf(f->List()), (Items{u"A", u"B"})) << c.name;
    // List() hands out the frame's own list, so SetString changes the frame that Commit writes.
    f->List().SetString(1, u"C");
    o.tag.Commit();
    EXPECT_EQ(BodyInFile(o.path, "TPE1"), c.written) << c.name;
  }
}

// A genre frame without items counts as empty in all four encodings, but an artist frame with no
// items does not count as empty in UTF-16.
TEST(ListFrames, EmptyGenreListIsEmptyInEveryEncoding) {
  OpenedTag o(Tag(4, {}, 64));
  TID3SimpleListFrame* genres = TID3SimpleListFrame::FindOrCreate(&o.tag, fiContentType);
  TID3SimpleListFrame* artists = TID3SimpleListFrame::FindOrCreate(&o.tag, fiLeadArtist);
  for (TID3Encoding e : {ienISO_8859_1, ienUTF_16, ienUTF_16BE, ienUTF_8}) {
    genres->SetEncoding(e);
    artists->SetEncoding(e);
    EXPECT_TRUE(genres->IsEmpty());
    EXPECT_EQ(artists->IsEmpty(), e != ienUTF_16);
  }
}

// heBoolean only reports whether the items are valid, heRaise throws the message, and
// heAutoCorrect fixes the items and returns true. Composers lose a "/", lead artists lose their
// slashes, and an unknown or too short language becomes XXX. Upper-case codes and XXX pass, and
// genres may hold "/" and empty items.
TEST(ListFrames, Checks) {
  struct Case {
    TID3FrameID member;
    Items items;
    Items corrected;  // the same when valid
    const char* message;
  } cases[] = {
      {fiComposer,
       {u"A/B", u"C"},
       {u"AB", u"C"},
       "Error in frame TCOM (TCOM), Invalid char '/' in string 'A/B' in list"},
      {fiComposer, {u"A", u"C"}, {u"A", u"C"}, ""},
      {fiLeadArtist, {u"/x/", u"/"}, {u"x", u""}, ""},
      {fiLanguage,
       {u"eng", u"zzz"},
       {u"eng", u"XXX"},
       "Error in frame TLAN (TLAN), 'zzz' is an invalid language value"},
      {fiLanguage, {u"ENG", u"XXX", u"fre"}, {u"ENG", u"XXX", u"fre"}, ""},
      {fiLanguage, {u"en", u"xxx", u"heb"}, {u"XXX", u"XXX", u"heb"}, ""},
      {fiContentType, {u"Rock/Pop", u""}, {u"Rock/Pop", u""}, ""},
  };
  OpenedTag o(Tag(4, {}, 64));
  for (const auto& c : cases) {
    TID3SimpleListFrame* f = TID3SimpleListFrame::FindOrCreate(&o.tag, c.member);
    f->SetList(ListOf(c.items));
    // An item is valid exactly when correcting it would change nothing.
    const bool valid = c.items == c.corrected;
    EXPECT_EQ(f->CheckFrame(heBoolean), valid) << f->FrameName();
    // A plain check leaves the items as they were.
    EXPECT_EQ(ItemsOf(f->List()), c.items);
    if (*c.message) {
      EXPECT_EQ(ErrorOf([&] { f->CheckFrame(heRaise); }), c.message);
    }
    EXPECT_TRUE(f->CheckFrame(heAutoCorrect));
    EXPECT_EQ(ItemsOf(f->List()), c.corrected) << f->FrameName();
    // Correction recalculates the stored size for the frame's own encoding.
    EXPECT_EQ(f->FrameSize(), f->GetFrameSize(f->Encoding()));
  }
  TID3SimpleListFrame* f = TID3SimpleListFrame::FindOrCreate(&o.tag, fiContentType);
  // Encoding 4 is refused but still stored, so even autocorrection then throws, naming the frame.
  EXPECT_EQ(ErrorOf([&] { f->SetEncoding(static_cast<TID3Encoding>(4)); }), "Unknown encoding");
  EXPECT_EQ(ErrorOf([&] { f->CheckFrame(heAutoCorrect); }),
            "Error in frame TCON (TCON), Unknown encoding");
}

// A second controller on the same file supplies frames to copy into, after Clear empties the
// target.
TEST(ListFrames, AssignKeepsItems) {
  OpenedTag o(Tag(4, Concat({Frame(4, "TCON", Raw("\0Rock\0Pop\0", 10)),
                             Frame(4, "TIT2", Latin1Text("A/B"))})));
  TID3SimpleListFrame* genres = o.At<TID3SimpleListFrame>(0);
  TID3Controller other;
  other.SetFileName(o.path);
  other.Open();
  auto* copy = TID3SimpleListFrame::Find(&other, fiContentType);
  copy->Clear();
  copy->Assign(genres);
  EXPECT_EQ(ItemsOf(copy->List()), (Items{u"Rock", u"Pop"})) << "genres stay apart";

  TID3SimpleListFrame* artists = TID3SimpleListFrame::FindOrCreate(&o.tag, fiLeadArtist);
  // From a plain text frame the items come by splitting its text: "A/B" gives A and B.
  artists->Assign(o.tag.Frames()[1]);
  EXPECT_EQ(ItemsOf(artists->List()), (Items{u"A", u"B"})) << "from a text frame, by its text";

  // Copying the whole frame list keeps the genres as separate items as well.
  other.Frames().Assign(o.tag.Frames());
  EXPECT_EQ(ItemsOf(TID3SimpleListFrame::Find(&other, fiContentType)->List()),
            (Items{u"Rock", u"Pop"}));
}

// FindOrCreate returns the frame already present, refuses ids that are not lists, and needs a
// controller. AddFrame refuses a second frame of the same id.
TEST(ListFrames, FindOrCreateAndCanAdd) {
  OpenedTag o(Tag(3, Frame(3, "TPE1", Latin1Text("A/B")), 32));
  EXPECT_EQ(TID3SimpleListFrame::FindOrCreate(&o.tag, fiLeadArtist), o.tag.Frames()[0]);
  EXPECT_EQ(ErrorOf([&] { TID3SimpleListFrame::FindOrCreate(&o.tag, fiTitle); }),
            "Frame class 'TID3SimpleListFrame' cannot be used to represent frame ID 'TIT2'");
  EXPECT_EQ(ErrorOf([&] { o.tag.AddFrame(fiLeadArtist); }), "Tag already contains a 'TPE1' frame");
  EXPECT_EQ(ErrorOf([] { TID3DoubleListFrame::FindOrCreate(nullptr, fiInvolvedPeople); }),
            "No controller specified");
  TID3DoubleListFrame* people = TID3DoubleListFrame::FindOrCreate(&o.tag, fiInvolvedPeople);
  EXPECT_TRUE(people->IsEmpty());
  EXPECT_EQ(TID3DoubleListFrame::Find(&o.tag, fiInvolvedPeople), people);
  EXPECT_EQ(ErrorOf([&] { o.tag.AddFrame(fiInvolvedPeople); }),
            "Tag already contains a 'IPLS' frame");
  EXPECT_FALSE(TID3DoubleListFrame::CanAddFrame(o.tag, fiTitle));
}

// An entry splits at its first "=", and an entry without "=" is all name. An index outside the
// list gives "" for both parts.
TEST(DoubleListFrames, NamesAndValues) {
  struct Case {
    std::u16string entry, name, value;
  } cases[] = {
      {u"producer=Joe", u"producer", u"Joe"},
      {u"solo", u"solo", u""},
      {u"a=", u"a", u""},
      {u"=b", u"", u"b"},
      {u"a=b=c", u"a", u"b=c"},
      {u"", u"", u""},
  };
  OpenedTag o(Tag(4, {}, 64));
  TID3DoubleListFrame* f = TID3DoubleListFrame::FindOrCreate(&o.tag, fiInvolvedPeople2);
  for (const auto& c : cases) {
    f->SetList(ListOf({c.entry}));
    EXPECT_EQ(f->Names(0), c.name);
    EXPECT_EQ(f->Values(0), c.value);
  }
  EXPECT_EQ(f->Values(-1), u"");
  EXPECT_EQ(f->Names(5), u"");
  EXPECT_EQ(f->Values(5), u"");
}

// IPLS bodies hold names and values in turn, each followed by a terminator. A missing last value
// gives "c=", zeros after the last value are ignored, and a lone odd byte in UTF-16 is dropped.
TEST(DoubleListFrames, ReadWriteAndSizes) {
  const Bytes iso = Raw("\0producer\0Joe\0mix\0Ann\0", 22);
  struct Case {
    const char* name;
    Bytes body;
    Items entries;
  } cases[] = {
      {"latin-1", iso, {u"producer=Joe", u"mix=Ann"}},
      {"no last terminator", Raw("\0a\0b\0c\0d", 8), {u"a=b", u"c=d"}},
      {"short last entry", Raw("\0a\0b\0c\0", 7), {u"a=b", u"c="}},
      {"trailing zeros", Raw("\0a\0b\0\0\0\0\0", 10), {u"a=b"}},
      {"UTF-16", Concat({Bytes{1}, Utf16(u"a"), Bytes{0, 0}, Utf16(u"b"), Bytes{0, 0}}), {u"a=b"}},
      {"odd UTF-16", Concat({Bytes{1}, Utf16(u"a"), Bytes{0, 0, 0xFF}}), {u"a="}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    OpenedTag o(Tag(3, Concat({Frame(3, "IPLS", c.body), Frame(3, "TIT2", Latin1Text("t"))})));
    ASSERT_EQ(o.tag.FrameCount(), 2) << c.name;
    auto* f = o.At<TID3DoubleListFrame>(0);
    EXPECT_EQ(ItemsOf(f->List()), c.entries) << c.name;
  }

  // Written back, Latin-1 reproduces the 22 bytes read, and UTF-16 gives each part its own byte
  // order mark and a two-byte terminator.
  struct Written {
    TID3ForceEncoding forced;
    Bytes body;
  } written[] = {
      {ifeISO_8859_1, iso},
      {ifeUTF_16, Concat({Bytes{1}, Utf16(u"producer"), Bytes{0, 0}, Utf16(u"Joe"), Bytes{0, 0},
                          Utf16(u"mix"), Bytes{0, 0}, Utf16(u"Ann"), Bytes{0, 0}})},
  };
  for (const auto& w : written) {
    OpenedTag o(Tag(3, Frame(3, "IPLS", iso)));
    o.tag.SetWriteEncodingAs(w.forced);
    auto* f = o.At<TID3DoubleListFrame>(0);
    EXPECT_EQ(f->GetFrameSize(static_cast<TID3Encoding>(w.body[0])), w.body.size());
    o.CommitAndReopen();
    EXPECT_EQ(BodyInFile(o.path, "IPLS"), w.body);
    EXPECT_EQ(ItemsOf(o.At<TID3DoubleListFrame>(0)->List()), (Items{u"producer=Joe", u"mix=Ann"}));
  }
}

TEST(DoubleListFrames, EmptinessUnicodeAndDuplicates) {
  OpenedTag o(Tag(4, {}, 64));
  TID3DoubleListFrame* f = TID3DoubleListFrame::FindOrCreate(&o.tag, fiMusicianCreditList);
  EXPECT_TRUE(f->IsEmpty());
  // One empty entry is empty, but two entries are not, even though both are empty.
  f->SetList(ListOf({u""}));
  EXPECT_TRUE(f->IsEmpty());
  f->SetList(ListOf({u"", u""}));
  EXPECT_FALSE(f->IsEmpty());
  EXPECT_FALSE(f->NeedsUnicode());
  f->SetList(ListOf({u"guitar=" + U(kShalom)}));
  EXPECT_TRUE(f->NeedsUnicode());
  // Encoding byte, six bytes of name, a terminator, four bytes of value and a terminator: 13 in
  // all.
  EXPECT_EQ(f->FrameSize(), 1 + 6 + 1 + 4 + 1u);
  f->Clear();
  EXPECT_TRUE(f->IsEmpty());
  // A cleared frame keeps only its encoding byte.
  EXPECT_EQ(f->FrameSize(), 1u);

  OpenedTag twice(
      Tag(4, Concat({Frame(4, "TIPL", Raw("\0a\0b", 4)), Frame(4, "TIPL", Raw("\0c\0d", 4))})));
  // Two TIPL frames as read pass autocorrection untouched; once one has been touched, correction
  // keeps a single TIPL.
  EXPECT_TRUE(twice.tag.Frames().CheckFrames(heAutoCorrect));
  EXPECT_EQ(twice.Names(), (std::vector<std::string>{"TIPL", "TIPL"})) << "both as read";
  Touch(twice.tag.Frames()[1]);
  EXPECT_TRUE(twice.tag.Frames().CheckFrames(heAutoCorrect));
  EXPECT_EQ(twice.Names(), (std::vector<std::string>{"TIPL"}));
}

TEST(DoubleListFrames, VersionConversion) {
  OpenedTag now(Tag(4, Concat({Frame(4, "TMCL", Raw("\0guitar\0Ann\0", 12)),
                               Frame(4, "TIPL", Raw("\0producer\0Joe\0mix\0Bo", 20))})));
  // On conversion to 2.3, TMCL and TIPL merge into one IPLS, with the TIPL people first although
  // TMCL comes first in the tag.
  now.tag.ChangeToVersion(ive2_3);
  ASSERT_EQ(now.Names(), (std::vector<std::string>{"IPLS"}));
  EXPECT_EQ(ItemsOf(now.At<TID3DoubleListFrame>(0)->List()),
            (Items{u"producer=Joe", u"mix=Bo", u"guitar=Ann"}))
      << "both lists, the people of TIPL first, whichever comes first in the tag";

  OpenedTag people(Tag(4, Frame(4, "TIPL", Raw("\0producer\0Joe\0mix\0Bo", 20))));
  people.tag.ChangeToVersion(ive2_3);
  people.CommitAndReopen();
  ASSERT_EQ(people.Names(), (std::vector<std::string>{"IPLS"}));
  EXPECT_EQ(ItemsOf(people.At<TID3DoubleListFrame>(0)->List()),
            (Items{u"producer=Joe", u"mix=Bo"}));
  // The reopened file is read as 2.3.
  EXPECT_EQ(people.tag.Version(), ive2_3);

  // Back in 2.4 the merged list becomes TIPL again, with the same entries.
  people.tag.ChangeToVersion(ive2_4);
  ASSERT_EQ(people.Names(), (std::vector<std::string>{"TIPL"}));
  EXPECT_EQ(ItemsOf(people.At<TID3DoubleListFrame>(0)->List()),
            (Items{u"producer=Joe", u"mix=Bo"}));

  OpenedTag empty(Tag(3, Frame(3, "IPLS", Bytes{0})));
  // An IPLS with only its encoding byte holds no entries and is dropped on conversion.
  empty.tag.ChangeToVersion(ive2_4);
  EXPECT_TRUE(empty.Names().empty()) << "an empty list is not carried over";
}
