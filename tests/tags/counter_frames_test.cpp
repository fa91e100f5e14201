/*
 * Checks the play counter, popularimeter and ownership frame classes against ID3v2 tags built in
 * memory. Each table test builds a tag with TagFile, reads the frame back through At or Find, and
 * compares its decoded fields and reported sizes. It then commits and compares the written bytes.
 * A frame nobody touched must commit byte for byte as it was read, while a write encoding set with
 * SetWriteEncodingAs makes Commit rebuild frames from their fields, so the tests check both, in
 * that order. Other tests cover creation under every write setting, lookups, errors on a null or
 * inactive controller, and which duplicate or empty frames survive a commit and reopen.
 */
#include "tags/counter_frames.h"
#include "tags/commerce_frames.h"

#include <gtest/gtest.h>

#include "tag_file.h"
#include "tags/date_time.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Builds a popularimeter body: the e-mail bytes, a zero terminator, then the rating and counter
// bytes given in rest; popm("a", {5}) gives 'a', 0, 5.
Bytes popm(const std::string& email, const Bytes& rest) {
  return Concat({BytesOf(email), Bytes{0}, rest});
}

// Gives the day number of y-m-d, or 0 when TryEncodeDate refuses the date, because v starts at 0
// and a refused encode leaves it untouched.
TDateTime date(int y, int m, int d) {
  TDateTime v = 0;
  TryEncodeDate(y, m, d, v);
  return v;
}

}  // namespace

TEST(PlayCounterFrame, CounterLengths) {
  // Each case pairs a body as read with the counter it must decode to and the body length the
  // frame must report for writing.
  struct Case {
    const char* name;
    int version;
    Bytes body;
    std::uint32_t counter;
    Bytes written;  // body once the frame is changed
  } cases[] = {
      {"4 bytes", 3, {0, 0, 1, 2}, 258, {0, 0, 1, 2}},
      {"2.2", 2, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
      // Counters longer than 32 bits read as 0 but are written back unchanged.
      {"5 bytes", 4, {1, 0, 0, 0, 7}, 0, {1, 0, 0, 0, 7}},
      {"3 bytes", 3, {1, 2, 3}, 0, {1, 2, 3}},
      {"empty", 3, {}, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Version 2.2 tags use three-letter frame ids, later versions four-letter ones.
    const char* id = c.version == 2 ? "CNT" : "PCNT";
    TagFile f(Tag(c.version, Frame(c.version, id, c.body), 20));
    auto* frame = f.At<TID3PlayCounterFrame>(0);
    ASSERT_NE(frame, nullptr) << c.name;
    // The counter is read big-endian only when the body fits 32 bits: {0, 0, 1, 2} gives 1 x 256 +
    // 2 = 258, while the five-byte and three-byte bodies give 0.
    EXPECT_EQ(frame->Counter(), c.counter) << c.name;
    // A play counter frame counts as not empty even with no body or a zero counter.
    EXPECT_FALSE(frame->IsEmpty()) << c.name;
    // The reported size is the length it would write: 4 for the empty body, whose write is four
    // zero bytes, and the body's own length otherwise.
    EXPECT_EQ(frame->GetFrameSize(ienISO_8859_1), c.written.size()) << c.name;
    // Nobody changed it: its bytes stay as they were.
    f.tag.Commit();
    EXPECT_EQ(FirstFrameBytes(f.FileBytes(), c.version), Frame(c.version, id, c.body)) << c.name;
  }

  // Setting the counter replaces the long form.
  TagFile f(Tag(3, Frame(3, "PCNT", {1, 0, 0, 0, 7}), 20));
  TID3PlayCounterFrame* frame = TID3PlayCounterFrame::Find(&f.tag);
  // Setting any value, here 0, drops the five-byte long form, so the size falls from 5 to 4.
  frame->SetCounter(0);
  EXPECT_EQ(frame->FrameSize(), 4u);
  f.tag.Commit();
  EXPECT_EQ(FirstFrameBytes(f.FileBytes(), 3), Frame(3, "PCNT", {0, 0, 0, 0}));
}

TEST(PopularimeterFrame, ReadTable) {
  struct Case {
    const char* name;
    int version;
    Bytes body;
    std::string email;
    std::uint8_t rating;
    std::uint32_t counter;
    Bytes written;
  } cases[] = {
      {"whole", 3, popm("a@b.c", {196, 0, 0, 4, 210}), "a@b.c", 196, 1234,
       popm("a@b.c", {196, 0, 0, 4, 210})},
      {"2.2", 2, popm("", {1, 0, 0, 0, 1}), "", 1, 1, popm("", {1, 0, 0, 0, 1})},
      {"counter left out", 4, popm("a", {5}), "a", 5, 0, popm("a", {5, 0, 0, 0, 0})},
      {"long counter", 4, popm("a", {5, 1, 0, 0, 0, 0}), "a", 5, 0, popm("a", {5, 1, 0, 0, 0, 0})},
      {"no rating", 3, popm("a", {}), "a", 0, 0, popm("a", {0, 0, 0, 0, 0})},
      {"e-mail without terminator", 3, BytesOf("a@b"), "a@b", 0, 0, popm("a@b", {0, 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    const char* id = c.version == 2 ? "POP" : "POPM";
    TagFile f(Tag(c.version, Frame(c.version, id, c.body), 20));
    auto* frame = f.At<TID3PopularimeterFrame>(0);
    ASSERT_NE(frame, nullptr) << c.name;
    // In the "whole" case the bytes after the terminator are rating 196, then counter 4 x 256 +
    // 210 = 1234.
    EXPECT_EQ(frame->EMailAddress(), c.email) << c.name;
    EXPECT_EQ(frame->Rating(), c.rating) << c.name;
    EXPECT_EQ(frame->Counter(), c.counter) << c.name;
    // A missing counter or rating is written as zeros, so "counter left out" grows from 3 to 7
    // bytes, while a counter longer than four bytes keeps its length.
    EXPECT_EQ(frame->GetFrameSize(ienISO_8859_1), c.written.size()) << c.name;
    f.tag.Commit();
    EXPECT_EQ(FirstFrameBytes(f.FileBytes(), c.version), Frame(c.version, id, c.body)) << c.name;
    // A chosen write encoding rewrites every frame by the writing rules.
    f.tag.SetWriteEncodingAs(ifeISO_8859_1);
    f.tag.Commit();
    EXPECT_EQ(FirstFrameBytes(f.FileBytes(), c.version), Frame(c.version, id, c.written)) << c.name;
  }
}

TEST(OwnershipFrame, ReadTable) {
  // cp stays alive through the loop; the single-byte Hebrew case expects kShalom1255 to read back
  // as the same text as shalom.
  Hebrew1255 cp;
  const std::u16string shalom = U(kShalom);
  struct Case {
    const char* name;
    int version;
    // An ownership body is an encoding byte, the price, a zero, an eight-character date as
    // YYYYMMDD, then the seller in the given encoding.
    Bytes body;
    std::string price;
    TDateTime date;
    std::u16string seller;
    bool unchanged;
  } cases[] = {
      {"whole", 3, Concat({Bytes{0}, BytesOf("USD9.99"), Bytes{0}, BytesOf("20240229shop")}),
       "USD9.99", date(2024, 2, 29), u"shop", true},
      {"UTF-16 seller", 4,
       Concat({Bytes{1}, BytesOf("EUR1"), Bytes{0}, BytesOf("19991231"), Utf16LE(shalom)}), "EUR1",
       date(1999, 12, 31), shalom, true},
      {"single-byte Hebrew seller", 3,
       Concat({Bytes{0}, BytesOf("X"), Bytes{0}, BytesOf("20000101"), kShalom1255}), "X",
       date(2000, 1, 1), shalom, true},
      {"short date", 3, Concat({Bytes{0}, BytesOf("p"), Bytes{0}, BytesOf("2024seller")}), "p", 0,
       u"2024seller", false},
      {"empty body", 3, {}, "", 0, u"", false},
  };
  for (const auto& c : cases) {
    const Bytes tag = Tag(c.version, Frame(c.version, "OWNE", c.body), 20);
    TagFile f(tag);
    auto* frame = f.At<TID3OwnershipFrame>(0);
    ASSERT_NE(frame, nullptr) << c.name;
    EXPECT_EQ(frame->PricePayed(), c.price) << c.name;
    EXPECT_EQ(frame->DateOfPurch(), c.date) << c.name;
    EXPECT_EQ(frame->Seller(), c.seller) << c.name;
    f.tag.SetWriteEncodingAs(ifeDontCare);
    f.tag.Commit();
    if (c.unchanged) {
      // With ifeDontCare the whole file must come back as exactly the tag read plus the fake
      // audio.
      EXPECT_EQ(f.FileBytes(), Concat({tag, FakeAudio()})) << c.name;
    }
  }
}

TEST(CounterFrames, RoundTripInEveryVersionAndEncoding) {
  Hebrew1255 cp;
  const std::u16string shalom = U(kShalom);
  for (const WriteSetting& w : AllWriteSettings()) {
    const std::string name = "v2." + std::to_string(w.version) + " encoding " +
                             std::to_string(static_cast<int>(w.encoding));
    // The tag starts with no frames, so every FindOrCreate below creates its frame.
    TagFile f(Tag(w.version, {}, 64));
    f.tag.SetWriteEncodingAs(w.encoding);
    TID3PlayCounterFrame::FindOrCreate(&f.tag)->SetCounter(0x01020304);
    TID3PopularimeterFrame* stars = TID3PopularimeterFrame::FindOrCreate(&f.tag, "me@x.org");
    stars->SetRating(255);
    stars->SetCounter(7);
    TID3OwnershipFrame* owner = TID3OwnershipFrame::FindOrCreate(&f.tag);
    owner->SetPricePayed("ILS20");
    owner->SetSeller(shalom);
    owner->SetDateOfPurch(date(2023, 10, 5));
    f.CommitAndReopen();

    ASSERT_NE(TID3PlayCounterFrame::Find(&f.tag), nullptr) << name;
    EXPECT_EQ(TID3PlayCounterFrame::Find(&f.tag)->Counter(), 0x01020304u) << name;
    stars = TID3PopularimeterFrame::Find(&f.tag, "me@x.org");
    ASSERT_NE(stars, nullptr) << name;
    EXPECT_EQ(stars->Rating(), 255) << name;
    EXPECT_EQ(stars->Counter(), 7u) << name;
    owner = TID3OwnershipFrame::Find(&f.tag);
    // Version 2.2 has no ownership frame, so it is dropped on write while the other two survive.
    if (w.version == 2) {
      EXPECT_EQ(owner, nullptr) << "version 2.2 has no ownership frame";
      continue;
    }
    ASSERT_NE(owner, nullptr) << name;
    EXPECT_EQ(owner->PricePayed(), "ILS20") << name;
    EXPECT_EQ(owner->Seller(), shalom) << name;
    EXPECT_EQ(owner->DateOfPurch(), date(2023, 10, 5)) << name;
  }
}

TEST(OwnershipFrame, DateZeroIsWrittenAsTheEpoch) {
  TagFile f(Tag(3, {}, 20));
  TID3OwnershipFrame* owner = TID3OwnershipFrame::FindOrCreate(&f.tag);
  owner->SetPricePayed("p");
  // One encoding byte, "p", its terminator and the eight date characters make 11.
  EXPECT_EQ(owner->FrameSize(), 0u + 1 + 10);
  EXPECT_FALSE(owner->IsEmpty());
  f.tag.Commit();
  EXPECT_EQ(FirstFrameBytes(f.FileBytes(), 3),
            Frame(3, "OWNE", Concat({Bytes{0}, BytesOf("p"), Bytes{0}, BytesOf("18991230")})));
  owner->SetPricePayed("");
  // An empty price with a zero date makes the frame empty, and a non-zero date alone makes it not
  // empty again.
  EXPECT_TRUE(owner->IsEmpty());
  owner->SetDateOfPurch(1);
  EXPECT_FALSE(owner->IsEmpty());
}

TEST(CounterFrames, ClassRulesAndLookups) {
  TagFile f(Tag(3,
                Concat({Frame(3, "POPM", popm("a", {1})), Frame(3, "POPM", popm("b", {2})),
                        Frame(3, "PCNT", {0, 0, 0, 1}), Frame(3, "OWNE", {0, 'p', 0})}),
                20),
            "Tag1");
  // Without an e-mail Find gives the first popularimeter; with one it matches the address exactly,
  // so "B" finds nothing.
  EXPECT_EQ(TID3PopularimeterFrame::Find(&f.tag), f.tag.Frames()[0]);
  EXPECT_EQ(TID3PopularimeterFrame::Find(&f.tag, "b"), f.tag.Frames()[1]);
  EXPECT_EQ(TID3PopularimeterFrame::Find(&f.tag, "B"), nullptr);
  EXPECT_EQ(TID3PopularimeterFrame::FindOrCreate(&f.tag), f.tag.Frames()[0]);
  // FindOrCreate with an unmatched e-mail adds a new frame carrying that address; new frames go
  // after the existing ones, so index 3 remains the OWNE frame.
  EXPECT_EQ(TID3PopularimeterFrame::FindOrCreate(&f.tag, "B")->EMailAddress(), "B");
  EXPECT_EQ(TID3PlayCounterFrame::FindOrCreate(&f.tag), f.tag.Frames()[2]);
  EXPECT_EQ(TID3OwnershipFrame::FindOrCreate(&f.tag), f.tag.Frames()[3]);
  // A tag may hold only one play counter and one ownership frame, so adding another throws, while
  // further popularimeters are allowed.
  EXPECT_EQ(MessageOf([&] { f.tag.AddFrame(fiPlayCounter); }),
            "Tag already contains a 'PCNT' frame");
  EXPECT_EQ(MessageOf([&] { f.tag.AddFrame(fiOwnership); }), "Tag already contains a 'OWNE' frame");
  EXPECT_NE(f.tag.AddFrame(fiPopularimeter), nullptr);
  EXPECT_FALSE(f.tag.Frames()[3]->SupportsVersion(ive2_2));
  EXPECT_TRUE(f.tag.Frames()[3]->SupportsVersion(ive2_3));

  // A controller never opened is not active: Find returns nullptr, and FindOrCreate throws, as it
  // does for a null controller, though with a different message.
  TID3Controller closed;
  EXPECT_EQ(TID3PlayCounterFrame::Find(&closed), nullptr);
  EXPECT_EQ(TID3PopularimeterFrame::Find(nullptr, "a"), nullptr);
  EXPECT_EQ(MessageOf([] { TID3PlayCounterFrame::FindOrCreate(nullptr); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([] { TID3PopularimeterFrame::FindOrCreate(nullptr); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([] { TID3PopularimeterFrame::FindOrCreate(nullptr, "a"); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([] { TID3OwnershipFrame::FindOrCreate(nullptr); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([&] { TID3OwnershipFrame::FindOrCreate(&closed); }),
            "Controller is not active");
}

TEST(CounterFrames, DuplicatesAndEmptyFrames) {
  struct Case {
    const char* name;
    Bytes frames;
    int kept;
  } cases[] = {
      {"same e-mail", Concat({Frame(3, "POPM", popm("a", {1})), Frame(3, "POPM", popm("a", {2}))}),
       1},
      {"e-mail letter case",
       Concat({Frame(3, "POPM", popm("a", {1})), Frame(3, "POPM", popm("A", {2}))}), 2},
      {"empty popularimeter", Frame(3, "POPM", popm("", {0})), 0},
      {"popularimeter with only a long counter", Frame(3, "POPM", popm("", {0, 1, 0, 0, 0, 0})), 1},
      {"two play counters",
       Concat({Frame(3, "PCNT", {0, 0, 0, 1}), Frame(3, "PCNT", {0, 0, 0, 2})}), 1},
      {"zero play counter", Frame(3, "PCNT", {0, 0, 0, 0}), 1},
      {"two ownerships", Concat({Frame(3, "OWNE", {0, 'a', 0}), Frame(3, "OWNE", {0, 'b', 0})}), 1},
  };
  for (const auto& c : cases) {
    TagFile f(Tag(3, c.frames));
    TouchAll(f.tag);  // as the caller made them
    f.CommitAndReopen();
    EXPECT_EQ(f.tag.FrameCount(), c.kept) << c.name;
  }
}

TEST(CounterFrames, AssignAndClear) {
  TagFile f(Tag(3, Frame(3, "POPM", popm("a", {3, 1, 0, 0, 0, 0})), 20));
  auto* stars = f.At<TID3PopularimeterFrame>(0);
  auto* copy = TID3PopularimeterFrame::FindOrCreate(&f.tag, "other");
  // Assign copies every field, the e-mail included, and keeps the five-byte counter as it was.
  copy->Assign(stars);
  EXPECT_EQ(copy->EMailAddress(), "a");
  EXPECT_EQ(copy->Rating(), 3);
  EXPECT_EQ(copy->CounterBytes(), (Bytes{1, 0, 0, 0, 0}));
  EXPECT_EQ(copy->FrameSize(), stars->FrameSize());
  copy->Clear();
  EXPECT_TRUE(copy->IsEmpty());
  // A cleared popularimeter still writes an empty e-mail's terminator, a rating byte and four
  // counter bytes: 1 + 1 + 4 = 6.
  EXPECT_EQ(copy->FrameSize(), 6u);

  auto* plays = TID3PlayCounterFrame::FindOrCreate(&f.tag);
  plays->SetCounter(9);
  // Clearing a play counter sets it to 0, which still leaves the frame not empty.
  plays->Clear();
  EXPECT_EQ(plays->Counter(), 0u);
  EXPECT_FALSE(plays->IsEmpty());
  auto* owner = TID3OwnershipFrame::FindOrCreate(&f.tag);
  owner->SetSeller(U(kShalom));
  // Hebrew letters cannot be stored in single-byte text, so the frame asks for a Unicode encoding.
  EXPECT_TRUE(owner->NeedsUnicode());
  owner->Clear();
  EXPECT_TRUE(owner->IsEmpty());
}
