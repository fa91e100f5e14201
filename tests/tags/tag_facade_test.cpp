/*
 * Tests the TID3v2 facade against crafted tags. Each test writes a tag built by the byte helpers,
 * followed by fake audio, into a temporary file and opens it. It then checks the text, list,
 * user-defined, involved-people, picture and version accessors, and which frames a commit writes
 * back. After Reopen, every value comes from the bytes on disk rather than from memory.
 */
#include "tags/tag_facade.h"

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/id3_error.h"
#include "tags/list_frames.h"
#include "tags/text_frames.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Field order matters: dir is declared before path, so the temporary folder exists when path is
// built from it in the initializer list.
struct Opened {
  TempDir dir;
  std::string path;
  TID3v2 tag;
  explicit Opened(const Bytes& tagBytes) : path(dir.File("a.mp3")) {
    WriteFileBytes(path, Concat({tagBytes, FakeAudio()}));
    tag.SetFileName(path);
    tag.Open();
  }
  // Close drops the in-memory frames and Open parses the file again, so checks made after Commit
  // and then Reopen see what was really written.
  void Reopen() {
    tag.Close();
    tag.Open();
  }
};

const Bytes kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};

}  // namespace

// Band is read from a real TPE2 frame and Album from a missing one; the frame count stays at one,
// so a text getter never creates a frame.
TEST(TagFacade, TextsReadWithoutAddingFrames) {
  Opened o(Tag(3, Frame(3, "TPE2", Latin1Text("X")), 100));
  EXPECT_EQ(o.tag.Texts().Band(), u"X");
  EXPECT_EQ(o.tag.Texts().GetText(fiBand), u"X");
  EXPECT_EQ(o.tag.Texts().Album(), u"");
  EXPECT_EQ(o.tag.FrameCount(), 1) << "reading a missing text adds nothing";
  // Once the tag is closed, getters answer empty strings and setters do nothing, so no frame
  // remains.
  o.tag.Close();
  EXPECT_EQ(o.tag.Texts().Band(), u"");
  o.tag.Texts().SetYear(2014);
  EXPECT_EQ(o.tag.FrameCount(), 0) << "writes to a closed tag are ignored";
}

TEST(TagFacade, ListPropertyAddsAnEmptyFrameThatIsNotWritten) {
  Opened o(Tag(3, Frame(3, "TIT2", Latin1Text("t")), 100));
  EXPECT_EQ(o.tag.Texts().Composer().Count(), 0);
  // Unlike a text getter, the list getter leaves an empty composer frame behind, but the commit
  // skips it, so it is gone after reopening.
  EXPECT_TRUE(o.tag.HasFrame(fiComposer));
  o.tag.Commit();
  o.Reopen();
  EXPECT_FALSE(o.tag.HasFrame(fiComposer));
  TStringList artists;
  artists.Add(u"A");
  artists.Add(u"B");
  o.tag.Texts().SetLeadArtist(artists);
  o.tag.Commit();
  o.Reopen();
  EXPECT_EQ(o.tag.Texts().LeadArtist().Count(), 2);
}

TEST(TagFacade, BPMReadsThePointWhateverTheLocale) {
  struct Case {
    std::u16string text;
    std::uint32_t bpm;
  } cases[] = {{u"120.7", 120}, {u"abc", 0}, {u"98", 98}, {u"", 0}, {u"-5", 0}};
  // Each case uses a fresh file: a fraction is cut (120.7 gives 120), while non-numeric text,
  // empty text and a negative value all give 0.
  for (const auto& c : cases) {
    Opened o(Tag(3, Frame(3, "TIT2", Latin1Text("t")), 100));
    o.tag.Texts().SetBPMStr(c.text);
    EXPECT_EQ(o.tag.Texts().BPM(), c.bpm);
  }
  Opened o(Tag(3, Frame(3, "TIT2", Latin1Text("t")), 100));
  o.tag.Texts().SetBPM(98);
  EXPECT_EQ(o.tag.Texts().BPMStr(), u"98");
}

TEST(TagFacade, YearIsNotWrittenInVersion24) {
  Opened o(Tag(4, Frame(4, "TIT2", Latin1Text("t")), 100));
  o.tag.Texts().SetYear(2014);
  // The year is held in memory, yet a 2.4 tag does not write it on commit.
  EXPECT_EQ(o.tag.Texts().Year(), 2014u);
  o.tag.Commit();
  o.Reopen();
  EXPECT_FALSE(o.tag.HasFrame(fiYear));
}

TEST(TagFacade, UserDefinedCursor) {
  Bytes txxx1 = Frame(3, "TXXX", Concat({Bytes{0}, BytesOf("a"), Bytes{0}, BytesOf("1")}));
  Bytes txxx2 = Frame(3, "TXXX", Concat({Bytes{0}, BytesOf("b"), Bytes{0}, BytesOf("2")}));
  Opened o(Tag(3, Concat({txxx1, txxx2}), 100));
  TID3UDText& ud = o.tag.UserDefinedText();
  // With two TXXX items, index 5 is clamped to the last one, index 1, whose description and value
  // are b and 2.
  ud.SetItemIndex(5);
  EXPECT_EQ(ud.ItemIndex(), 1);
  EXPECT_EQ(ud.Description(), u"b");
  EXPECT_EQ(ud.Value(), u"2");
  // Adding a third item leaves the cursor where it was.
  ud.Add(u"c", u"3");
  EXPECT_EQ(ud.ItemCount(), 3);
  EXPECT_EQ(ud.ItemIndex(), 1);

  Opened none(Tag(3, Frame(3, "TIT2", Latin1Text("t")), 100));
  // With no TXXX frame the cursor is -1 and reads give empty text.
  EXPECT_EQ(none.tag.UserDefinedText().ItemIndex(), -1);
  EXPECT_EQ(none.tag.UserDefinedText().Description(), u"");
  // On a closed tag, adding to a list accessor throws, whereas text writes are silently ignored.
  none.tag.Close();
  try {
    none.tag.UserDefinedWeb().Add(u"x", "http://x");
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_STREQ(e.what(), "Controller is not active");
  }
}

TEST(TagFacade, InvolvedPeopleReplacesAnEntry) {
  Bytes ipls =
      Frame(3, "IPLS", Concat({Bytes{0}, BytesOf("bass"), Bytes{0}, BytesOf("Bob"), Bytes{0}}));
  // Entries are stored as involvement then person in the frame body.
  Opened o(Tag(3, ipls, 100));
  TID3Ipl& ipl = o.tag.InvolvedPeople();
  ASSERT_EQ(ipl.ItemCount(), 1);
  const std::u16string person = ipl.Person(), job = ipl.Job();
  // Only the person is replaced; the single entry keeps its job.
  ipl.SetPerson(u"Ann");
  EXPECT_EQ(ipl.Person(), u"Ann");
  EXPECT_EQ(ipl.Job(), job);
  EXPECT_NE(person, u"Ann");
}

TEST(TagFacade, PicturesLoadOnOpenAndWriteWhenAssigned) {
  // The APIC body is text encoding 0, the MIME type and its terminator, picture type 3, the
  // description "front" and its terminator, then the image bytes.
  Bytes apic = Frame(
      3, "APIC",
      Concat({Bytes{0}, BytesOf("image/jpeg"), Bytes{0, 3}, BytesOf("front"), Bytes{0}, kJpeg}));
  Opened o(Tag(3, apic, 100));
  TID3Pictures& pics = o.tag.Images().Pictures();
  EXPECT_EQ(pics.CoverFront().Data(), kJpeg);
  EXPECT_EQ(pics.CoverFront().Format(), gfJPEG);
  EXPECT_TRUE(pics.CoverBack().Empty());
  EXPECT_EQ(o.tag.Images().Infos().Info(ptCoverFront), u"front");
  EXPECT_EQ(o.tag.FrameCount(), 1) << "loading pictures adds no frame";

  TID3Picture back;
  back.Assign(kJpeg.data(), kJpeg.size());
  // Assigning a picture creates an APIC frame for the back cover at once, and that frame reports a
  // JPEG MIME type for the raw bytes.
  pics.SetPicture(ptCoverBack, back);
  TID3PictureFrame* f = TID3PictureFrame::Find(&o.tag, ptCoverBack);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->MIMEType(), "image/jpeg");
  EXPECT_EQ(f->Data(), kJpeg);
  o.tag.Close();
  EXPECT_TRUE(pics.CoverFront().Empty()) << "closing empties the pictures";
}

TEST(TagFacade, VersionAndEncodingSettings) {
  Opened o(Tag(3, Frame(3, "TIT2", Latin1Text("t")), 100));
  EXPECT_EQ(o.tag.GetVersion(), ive2_3);
  o.tag.SetVersion(iveHigherThan2_4);
  EXPECT_EQ(o.tag.GetVersion(), ive2_4);
  o.tag.SetWriteVersionAs(ifv2_3);
  // With 2.3 as the write version, forcing UTF-8 throws and the forced encoding stays at ifeAuto.
  try {
    o.tag.SetWriteEncodingAs(ifeUTF_8);
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_STREQ(e.what(), "Encoding not supported in this version");
  }
  EXPECT_EQ(o.tag.WriteEncodingAs(), ifeAuto);
  o.tag.SetPlayCounter(7);
  EXPECT_EQ(o.tag.PlayCounter(), 7u);
}
