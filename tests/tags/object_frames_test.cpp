/*
 * Tests the general-object frame (GEOB, GEO in version 2.2) and the audio-encryption frame (AENC,
 * CRA in 2.2). The read tables build raw tag bytes with the fixture's Tag and Frame helpers, open
 * them through TagFile and check each field. For cases marked unchanged, they also commit and
 * expect the file back byte for byte. The round-trip test creates both frames through FindOrCreate
 * in every write setting, commits, reopens and finds them again by key. The rest pin the written
 * sizes and layouts, which duplicates a commit keeps, the Find and FindOrCreate lookup rules and
 * errors, and emptiness, Assign and Clear.
 */
#include "tags/object_frames.h"

#include <gtest/gtest.h>

#include "tag_file.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Lays out a GEOB body: encoding byte, MIME type with its one zero terminator, then file name,
// description and data exactly as given. Callers add the string terminators themselves, which lets
// malformed cases leave them out.
Bytes geob(std::uint8_t encoding, const std::string& mime, const Bytes& fileName,
           const Bytes& description, const Bytes& data) {
  return Concat({Bytes{encoding}, BytesOf(mime), Bytes{0}, fileName, description, data});
}

// Lays out an AENC body: owner text, one zero terminator, then the preview fields and data as the
// caller gives them.
Bytes aenc(const std::string& owner, const Bytes& rest) {
  return Concat({BytesOf(owner), Bytes{0}, rest});
}

}  // namespace

TEST(GeneralObjectFrame, ReadTable) {
  const std::u16string shalom = U(kShalom);
  // Terminators: one zero byte for ISO-8859-1 and UTF-8 strings, two for UTF-16.
  const Bytes z1 = {0}, z2 = {0, 0};
  struct Case {
    const char* name;
    int version;
    Bytes body;
    std::string mime;
    std::u16string fileName, description;
    Bytes data;
    // True only for well-formed bodies; truncated ones are checked for what can be read, not for a
    // byte-exact rewrite.
    bool unchanged;
  } cases[] = {
      {"2.3", 3,
       geob(0, "text/plain", Concat({BytesOf("a.txt"), z1}), Concat({BytesOf("notes"), z1}),
            BytesOf("hello")),
       "text/plain", u"a.txt", u"notes", BytesOf("hello"), true},
      {"2.3 UTF-16",
       3,
       geob(1, "x/y", Concat({Utf16LE(shalom), z2}), Concat({Utf16LE(u"d"), z2}), {0, 1, 0}),
       "x/y",
       shalom,
       u"d",
       {0, 1, 0},
       true},
      {"2.4 UTF-8",
       4,
       geob(3, "", Concat({BytesOf(kShalom), z1}), Concat({BytesOf(kShalom), z1}), {}),
       "",
       shalom,
       shalom,
       {},
       true},
      {"2.2", 2, geob(0, "m/n", z1, z1, {9}), "m/n", u"", u"", {9}, true},
      {"empty body", 3, {}, "", u"", u"", {}, false},
      {"MIME type without terminator",
       3,
       Concat({Bytes{0}, BytesOf("text/plain")}),
       "text/plain",
       u"",
       u"",
       {},
       false},
      {"ends in the file name",
       3,
       Concat({Bytes{0}, BytesOf("m"), z1, BytesOf("f")}),
       "m",
       u"f",
       u"",
       {},
       false},
  };
  for (const auto& c : cases) {
    // Version 2.2 has three-letter frame ids, so the frame is named GEO there.
    const Bytes tag = Tag(c.version, Frame(c.version, c.version == 2 ? "GEO" : "GEOB", c.body), 30);
    TagFile f(tag);
    auto* frame = f.At<TID3GeneralObjFrame>(0);
    ASSERT_NE(frame, nullptr) << c.name;
    EXPECT_EQ(frame->MIMEType(), c.mime) << c.name;
    EXPECT_EQ(frame->FileName(), c.fileName) << c.name;
    EXPECT_EQ(frame->ContentDescription(), c.description) << c.name;
    EXPECT_EQ(frame->Data(), c.data) << c.name;
    // The UTF-16 and UTF-8 cases are expected back byte for byte after this commit, so this
    // setting must keep each string in the encoding it was read with.
    f.tag.SetWriteEncodingAs(ifeDontCare);
    f.tag.Commit();
    if (c.unchanged) {
      // The rewritten file must be the same tag followed by the fixture's fake audio.
      EXPECT_EQ(f.FileBytes(), Concat({tag, FakeAudio()})) << c.name;
    }
  }
}

TEST(AudioEncryptionFrame, ReadTable) {
  struct Case {
    const char* name;
    int version;
    Bytes body;
    std::string owner;
    // Preview start and length are each read as two big-endian bytes after the owner: in the whole
    // case 0x12 0x34 gives 0x1234 and 0xFF 0xFE gives 0xFFFE. With fewer than four bytes there,
    // both stay zero and the data is empty.
    std::uint16_t start, length;
    Bytes data;
    bool unchanged;
  } cases[] = {
      {"whole",
       3,
       aenc("owner", {0x12, 0x34, 0xFF, 0xFE, 1, 2, 3}),
       "owner",
       0x1234,
       0xFFFE,
       {1, 2, 3},
       true},
      {"no encryption information", 4, aenc("o", {0, 1, 0, 2}), "o", 1, 2, {}, true},
      {"2.2", 2, aenc("o", {0, 1, 0, 2, 7}), "o", 1, 2, {7}, true},
      {"ends after the owner", 3, aenc("owner", {}), "owner", 0, 0, {}, false},
      {"three bytes after the owner", 3, aenc("owner", {1, 2, 3}), "owner", 0, 0, {}, false},
      {"owner without terminator", 3, BytesOf("owner"), "owner", 0, 0, {}, false},
      {"empty body", 3, {}, "", 0, 0, {}, false},
  };
  for (const auto& c : cases) {
    // Version 2.2 names this frame CRA.
    const Bytes tag = Tag(c.version, Frame(c.version, c.version == 2 ? "CRA" : "AENC", c.body), 30);
    TagFile f(tag);
    auto* frame = f.At<TID3AudioEncryptionFrame>(0);
    ASSERT_NE(frame, nullptr) << c.name;
    EXPECT_EQ(frame->OwnerID(), c.owner) << c.name;
    EXPECT_EQ(frame->PreviewStart(), c.start) << c.name;
    EXPECT_EQ(frame->PreviewLength(), c.length) << c.name;
    EXPECT_EQ(frame->Data(), c.data) << c.name;
    // Unlike the GEOB loop, no write encoding is set here; an AENC body carries no encoding byte.
    f.tag.Commit();
    if (c.unchanged) {
      EXPECT_EQ(f.FileBytes(), Concat({tag, FakeAudio()})) << c.name;
    }
  }
}

TEST(ObjectFrames, RoundTripInEveryVersionAndEncoding) {
  Hebrew1255 cp;
  const std::u16string shalom = U(kShalom);
  // Zero bytes, 0xFF and the pair 0xFF 0xE0 are the patterns that end strings or call for
  // unsynchronisation, so the data must come through them unaltered.
  const Bytes data = {0, 0xFF, 0, 0xE0, 0xFF};
  for (const WriteSetting& w : AllWriteSettings()) {
    const std::string name = "v2." + std::to_string(w.version) + " encoding " +
                             std::to_string(static_cast<int>(w.encoding));
    TagFile f(Tag(w.version, {}, 64));
    f.tag.SetWriteEncodingAs(w.encoding);
    // The description passed to FindOrCreate becomes the frame's key; the same key finds it after
    // reopening.
    TID3GeneralObjFrame* object = TID3GeneralObjFrame::FindOrCreate(&f.tag, shalom);
    object->SetMIMEType("application/octet-stream");
    object->SetFileName(shalom + u".bin");
    object->SetData(data.data(), static_cast<std::uint32_t>(data.size()));
    TID3AudioEncryptionFrame* crypto = TID3AudioEncryptionFrame::FindOrCreate(&f.tag, "mailto:a@b");
    crypto->SetPreviewStart(0x1234);
    crypto->SetPreviewLength(0xFFFF);
    crypto->SetData(data.data(), static_cast<std::uint32_t>(data.size()));
    // Reopening parses the written file afresh, so the checks below read what was written, not the
    // objects in memory.
    f.CommitAndReopen();

    object = TID3GeneralObjFrame::Find(&f.tag, shalom);
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->MIMEType(), "application/octet-stream") << name;
    EXPECT_EQ(object->FileName(), shalom + u".bin") << name;
    EXPECT_EQ(object->Data(), data) << name;
    crypto = TID3AudioEncryptionFrame::Find(&f.tag, "mailto:a@b");
    ASSERT_NE(crypto, nullptr) << name;
    EXPECT_EQ(crypto->PreviewStart(), 0x1234) << name;
    EXPECT_EQ(crypto->PreviewLength(), 0xFFFF) << name;
    EXPECT_EQ(crypto->Data(), data) << name;
  }
}

TEST(ObjectFrames, SizesAsWritten) {
  TagFile f(Tag(3, {}, 20));
  TID3GeneralObjFrame* object = TID3GeneralObjFrame::FindOrCreate(&f.tag, u"desc");
  object->SetMIMEType("a/b");
  object->SetFileName(u"f");
  object->SetData("xy", 2);
  // ISO-8859-1: 1 encoding byte, a/b plus terminator (3 + 1), desc plus terminator (4 + 1), f plus
  // terminator (2), and 2 data bytes, 14 in all.
  EXPECT_EQ(object->GetFrameSize(ienISO_8859_1), 1u + 3 + 1 + 4 + 1 + 2 + 2);
  // With UTF-16 the MIME type stays single-byte (1 + 3 + 1 with the encoding byte). Each string
  // gains a two-byte byte-order mark, two-byte characters and a two-byte terminator: f takes 6 and
  // desc 12. With 2 data bytes that gives 25.
  EXPECT_EQ(object->GetFrameSize(ienUTF_16), 4u + 3 + 2 + 10 + 2 + 2 + 2);
  f.tag.Commit();
  // On disk, the file name precedes the description, each ended by one zero byte.
  EXPECT_EQ(FirstFrameBytes(f.FileBytes(), 3),
            Frame(3, "GEOB",
                  geob(0, "a/b", BytesOf(std::string("f\0", 2)), BytesOf(std::string("desc\0", 5)),
                       BytesOf("xy"))));

  TagFile g(Tag(4, {}, 20));
  TID3AudioEncryptionFrame* crypto = TID3AudioEncryptionFrame::FindOrCreate(&g.tag, "own");
  crypto->SetData("z", 1);
  // 3 for own, 1 terminator, then 5: two zero bytes each for preview start and length, and the one
  // data byte.
  EXPECT_EQ(crypto->FrameSize(), 3u + 1 + 5);
  g.tag.Commit();
  EXPECT_EQ(FirstFrameBytes(g.FileBytes(), 4), Frame(4, "AENC", aenc("own", {0, 0, 0, 0, 'z'})));
}

// A commit keeps one of two GEOB frames only when their descriptions match case-sensitively. It
// keeps one of two AENC frames only when their owners match case-sensitively. Frames of different
// kinds never clash, even with the same text.
TEST(ObjectFrames, Duplicates) {
  auto object = [](const char* desc) {
    return Frame(3, "GEOB", geob(0, "m/n", Bytes{0}, Concat({BytesOf(desc), {0}}), {1}));
  };
  auto crypto = [](const char* owner) { return Frame(3, "AENC", aenc(owner, {0, 0, 0, 0})); };
  struct Case {
    const char* name;
    Bytes frames;
    int kept;
  } cases[] = {
      {"objects a and a", Concat({object("a"), object("a")}), 1},
      {"objects a and b", Concat({object("a"), object("b")}), 2},
      {"objects a and A", Concat({object("a"), object("A")}), 2},
      {"owners x and x", Concat({crypto("x"), crypto("x")}), 1},
      {"owners x and X", Concat({crypto("x"), crypto("X")}), 2},
      {"object and owner", Concat({object("x"), crypto("x")}), 2},
  };
  for (const auto& c : cases) {
    TagFile f(Tag(3, c.frames));
    TouchAll(f.tag);  // as the caller made them
    f.CommitAndReopen();
    EXPECT_EQ(f.tag.FrameCount(), c.kept) << c.name;
  }
}

TEST(ObjectFrames, FindAndFindOrCreate) {
  TagFile f(
      Tag(3, Concat({Frame(3, "GEOB", geob(0, "m/n", {0}, BytesOf(std::string("A\0", 2)), {})),
                     Frame(3, "GEOB", geob(0, "m/n", {0}, BytesOf(std::string("a\0", 2)), {})),
                     Frame(3, "AENC", aenc("Own", {}))})));
  // With no description Find takes the first GEOB in tag order, the one described A.
  EXPECT_EQ(TID3GeneralObjFrame::Find(&f.tag), f.tag.Frames()[0]);
  // Description lookup is case-sensitive, so a finds the second frame, not the first.
  EXPECT_EQ(TID3GeneralObjFrame::Find(&f.tag, u"a"), f.tag.Frames()[1]);
  EXPECT_EQ(TID3GeneralObjFrame::FindOrCreate(&f.tag), f.tag.Frames()[0]);
  EXPECT_EQ(TID3AudioEncryptionFrame::Find(&f.tag, "Own"), f.tag.Frames()[2]);
  // Owner lookup is case-sensitive too: own does not match Own.
  EXPECT_EQ(TID3AudioEncryptionFrame::Find(&f.tag, "own"), nullptr);
  // Both classes count as binary frames, so the generic binary Find by frame id reaches the AENC
  // frame as well.
  EXPECT_EQ(TID3BinaryFrame::Find(&f.tag, fiAudioCrypto), f.tag.Frames()[2]);
  EXPECT_TRUE(f.tag.Frames()[2]->InheritsFrom(TID3FrameClass::fcBinary));
  EXPECT_TRUE(f.tag.Frames()[0]->InheritsFrom(TID3FrameClass::fcBinary));

  // No frame has owner own, so FindOrCreate adds one. The GEOB for b is added likewise, taking the
  // tag from three frames to five.
  TID3AudioEncryptionFrame* made = TID3AudioEncryptionFrame::FindOrCreate(&f.tag, "own");
  EXPECT_EQ(made->OwnerID(), "own");
  TID3GeneralObjFrame* object = TID3GeneralObjFrame::FindOrCreate(&f.tag, u"b");
  EXPECT_EQ(object->ContentDescription(), u"b");
  EXPECT_EQ(f.tag.FrameCount(), 5);

  // A controller that was never opened is inactive. Find on it returns null, while FindOrCreate
  // raises an error whose message MessageOf captures.
  TID3Controller closed;
  EXPECT_EQ(TID3GeneralObjFrame::Find(&closed), nullptr);
  EXPECT_EQ(TID3AudioEncryptionFrame::Find(nullptr, "x"), nullptr);
  EXPECT_EQ(MessageOf([] { TID3GeneralObjFrame::FindOrCreate(nullptr); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([] { TID3GeneralObjFrame::FindOrCreate(nullptr, u"x"); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([] { TID3AudioEncryptionFrame::FindOrCreate(nullptr, "x"); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([&] { TID3AudioEncryptionFrame::FindOrCreate(&closed, "x"); }),
            "Controller is not active");
}

TEST(ObjectFrames, EmptinessAssignAndClear) {
  TagFile f(Tag(3, {}, 20));
  auto* object = static_cast<TID3GeneralObjFrame*>(f.tag.AddFrame(fiGeneralObject));
  // A freshly added GEOB is empty until a field is set; the shalom file name alone makes it
  // non-empty and needing Unicode.
  EXPECT_TRUE(object->IsEmpty());
  object->SetFileName(U(kShalom));
  EXPECT_FALSE(object->IsEmpty());
  EXPECT_TRUE(object->NeedsUnicode());
  object->SetMIMEType("m/n");
  auto* copy = static_cast<TID3GeneralObjFrame*>(f.tag.AddFrame(fiGeneralObject));
  // Assign copies the fields from another frame of the same class; Clear brings the copy back to
  // the empty state.
  copy->Assign(object);
  EXPECT_EQ(copy->FileName(), U(kShalom));
  EXPECT_EQ(copy->MIMEType(), "m/n");
  copy->Clear();
  EXPECT_TRUE(copy->IsEmpty());

  auto* crypto = static_cast<TID3AudioEncryptionFrame*>(f.tag.AddFrame(fiAudioCrypto));
  EXPECT_TRUE(crypto->IsEmpty());
  // A non-zero preview length alone makes an AENC frame non-empty.
  crypto->SetPreviewLength(1);
  EXPECT_FALSE(crypto->IsEmpty());
  auto* crypto2 = static_cast<TID3AudioEncryptionFrame*>(f.tag.AddFrame(fiAudioCrypto));
  crypto2->Assign(crypto);
  EXPECT_EQ(crypto2->PreviewLength(), 1);
  crypto2->Clear();
  EXPECT_TRUE(crypto2->IsEmpty());
}
