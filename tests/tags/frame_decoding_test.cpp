// Frames read from a tag are decoded when first asked for: whatever is asked,
// and in whatever order, the tag reads, names and commits as if every frame
// had been decoded while reading.
#include <gtest/gtest.h>

#include "opened_tag.h"
#include "tags/text_frames.h"
#include "tags/user_url_frames.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

Bytes UserText(const std::string& key) {
  return Concat({Bytes{0}, BytesOf(key), Bytes{0}, BytesOf("value")});
}

// Tags of every kind of frame the reading treats apart.
struct Case {
  const char* what;
  Bytes tag;
};

std::vector<Case> Cases() {
  const Bytes title = Latin1Text("Title");
  const Bytes plainSize =
      Concat({BytesOf("TALB"), BigEndian(200, 4), Bytes{0, 0}, Latin1Text(std::string(199, 'a'))});
  return {
      {"2.2", Tag(2,
                  Concat({Frame(2, "TT2", title), Frame(2, "TXX", UserText("k")),
                          Frame(2, "XYZ", {1, 2})}),
                  20)},
      {"2.3 flags", Tag(3,
                        Concat({Frame(3, "TIT2", title, 0x40),
                                Frame(3, "TPE1", Concat({Bytes{7}, title}), 0, 0x20),
                                Frame(3, "TALB", Concat({BigEndian(5, 4), title}), 0, 0x80),
                                Frame(3, "TPE2", {9, 'A'}), Frame(3, "abcd", {1}),
                                Frame(3, "TYER", Latin1Text("2001"))}),
                        30)},
      {"2.4 sizes",
       Tag(4,
           Concat({plainSize, Frame(4, "TIT2", title, 0, 0x01),
                   Frame(4, "TPE1", Concat({SyncSafe4(6), title}), 0, 0x01),
                   Frame(4, "TPE2", Concat({Bytes{2, 0xFF, 3, 0xBE}, title}), 0, 0x01),
                   Frame(4, "TYER", Latin1Text("2001")), Frame(4, "TXXX", UserText("k"), 0, 0x02)}),
           10)},
      {"2.4 unsynchronised",
       Tag(4, Concat({Frame(4, "TIT2", title), Frame(4, "TPE1", title)}), 10, 0x80)},
      {"2.3 unsynchronised",
       Tag(3,
           Concat({Frame(3, "TIT2", Concat({Bytes{0}, Bytes{0xFF, 0}})), Frame(3, "TPE1", title)}),
           10, 0x80)},
  };
}

// The tag written by a commit in the given version, with every frame decoded
// first or none.
Bytes Committed(const Bytes& tag, bool decodeFirst, TID3ForceVersion version) {
  OpenedTag o(tag);
  o.tag.SetWriteVersionAs(version);
  if (decodeFirst)
    for (int i = 0; i < o.tag.FrameCount(); ++i) o.tag.Frames()[i];
  o.tag.Commit();
  return o.FileBytes();
}

}  // namespace

TEST(FrameDecoding, ACommitWritesTheSameWhetherFramesWereDecodedOrNot) {
  for (const Case& c : Cases()) {
    for (TID3ForceVersion v : {ifvDontCare, ifv2_3, ifv2_4}) {
      SCOPED_TRACE(std::string(c.what) + " written as " + std::to_string(static_cast<int>(v)));
      EXPECT_EQ(Committed(c.tag, false, v), Committed(c.tag, true, v));
    }
  }
}

TEST(FrameDecoding, FramesAskedForLastAreNamedAndFoundAsIfReadInTurn) {
  const Bytes tag =
      Tag(3, Concat({Frame(3, "TXXX", UserText("a")), Frame(3, "TIT2", {9, 'x'}),
                     Frame(3, "TXXX", UserText("b")), Frame(3, "TIT2", Latin1Text("Title"))}));
  OpenedTag o(tag, "Tag1");
  int events = 0;
  o.tag.OnID3Event = [&](TID3Event, TID3Frame*) { ++events; };
  // The title whose encoding cannot be read is a raw frame, found by no member.
  EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiTitle)->Text(), u"Title");
  EXPECT_EQ(o.tag.GetFrameCountFor(fiTitle), 1);
  EXPECT_EQ(TID3UserFrame::Find(&o.tag, 1)->Description(), u"b");
  TID3Frame* added = o.tag.AddFrame(fiUserText);
  EXPECT_EQ(events, 1) << "only the frame added is news";
  o.tag.SetModified(false);
  EXPECT_EQ(o.tag.Frames()[0]->Name(), "Tag1TXXX");
  EXPECT_EQ(o.tag.Frames()[1]->Name(), "Tag1ID3SkipFrame");
  EXPECT_EQ(o.tag.Frames()[2]->Name(), "Tag1TXXX2");
  EXPECT_EQ(o.tag.Frames()[3]->Name(), "Tag1TIT2");
  EXPECT_EQ(added->Name(), "Tag1TXXX3");
  EXPECT_FALSE(o.tag.Modified());
  EXPECT_EQ(events, 1);
}
