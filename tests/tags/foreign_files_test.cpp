// Tags as other taggers write them: an unrelated edit keeps every other frame
// byte for byte, a strip takes only the pictures, and a malformed part never
// empties the tag.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tag_file.h"
#include "tags/content_frames.h"
#include "tags/picture_stripping.h"
#include "tags/text_frames.h"

namespace varlo::test {
namespace {

using namespace tags;

// A frame as it sits in the tag. Equality compares the id and every header and body byte, so any
// change to a frame's flags, size or content shows up as a mismatch.
struct StoredFrame {
  std::string id;
  Bytes bytes;  // header and body
  bool operator==(const StoredFrame& o) const { return id == o.id && bytes == o.bytes; }
};

// Reads four bytes from at onward, keeping the low 7 bits of each, most significant first. For
// example, bytes 0, 0, 1, 0x7F give 1<<7 | 127 = 255. The bytes at at..at+3 must exist, since none
// is checked.
std::uint32_t syncSafeAt(const Bytes& b, std::size_t at) {
  return (b[at] & 0x7Fu) << 21 | (b[at + 1] & 0x7Fu) << 14 | (b[at + 2] & 0x7Fu) << 7 |
         (b[at + 3] & 0x7Fu);
}

// Header bytes 6..9 give the tag's size without its 10-byte header, so a size of 200 puts the end
// at 210. The tag must start the file.
std::size_t tagEnd(const Bytes& file) { return 10 + syncSafeAt(file, 6); }

// The frames of a 2.3 or 2.4 tag at the start of the file, from skip bytes
// after its header, as stored.
std::vector<StoredFrame> storedFrames(const Bytes& file, std::size_t skip = 0) {
  // Frames are kept in stored order so the tests can compare whole sequences.
  std::vector<StoredFrame> frames;
  const std::size_t end = tagEnd(file);
  std::size_t at = 10 + skip;
  // Stops where fewer than 10 bytes remain for a frame header, or where a zero byte stands in
  // place of an id, which is where padding begins.
  while (at + 10 <= end && file[at] != 0) {
    // Byte 3 of the tag header is the major version. Version 4 stores frame sizes sync-safe, and
    // version 3 stores them as a plain big-endian 32-bit value, so bytes 0, 0, 1, 0 read as 256 in
    // 2.3 but as 128 in 2.4.
    const std::size_t size =
        file[3] == 4 ? syncSafeAt(file, at + 4)
                     : (std::size_t{file[at + 4]} << 24 | std::size_t{file[at + 5]} << 16 |
                        std::size_t{file[at + 6]} << 8 | file[at + 7]);
    // A frame claiming more than the tag holds ends the walk, so it and every frame after it are
    // left out rather than read past the tag.
    if (at + 10 + size > end) break;
    // The id is the first four header bytes. The stored bytes take in the 10-byte header as well
    // as the body.
    frames.push_back({std::string(file.begin() + at, file.begin() + at + 4),
                      Bytes(file.begin() + at, file.begin() + at + 10 + size)});
    at += 10 + size;
  }
  return frames;
}

// The vector is taken by value, so the caller's copy keeps every frame. Erase-remove drops each
// frame with the given id and keeps the rest in order.
std::vector<StoredFrame> without(std::vector<StoredFrame> frames, const std::string& id) {
  frames.erase(std::remove_if(frames.begin(), frames.end(),
                              [&](const StoredFrame& f) { return f.id == id; }),
               frames.end());
  return frames;
}

// Everything after the tag's end. The tests compare this before and after a write to show the
// audio moves with the tag but never changes.
Bytes audioOf(const Bytes& file) { return Bytes(file.begin() + tagEnd(file), file.end()); }

// The body of a COMM frame: Latin-1 encoding byte 0, then the three language bytes exactly as
// given (nothing checks them, so zeros or spaces pass through), a zero-ended description, then the
// text.
Bytes comm(const Bytes& language, const std::string& description, const std::string& text) {
  return Concat({Bytes{0}, language, BytesOf(description), Bytes{0}, BytesOf(text)});
}

// The smallest byte run that opens with the JPEG start-of-image marker 0xFF 0xD8 and closes with
// end-of-image 0xFF 0xD9.
Bytes jpeg() { return {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 0xFF, 0xD9}; }

// The body of an APIC frame: Latin-1 encoding, a zero-ended MIME type, picture type 3, a
// zero-ended description, then the picture bytes.
Bytes apic(const std::string& description) {
  return Concat({Bytes{0}, BytesOf("image/jpeg"), Bytes{0, 3}, BytesOf(description), Bytes{0},
                 jpeg()});
}

// The body of a GEOB frame in Latin-1 (encoding 0) or UTF-16 (encoding 1). The file name is left
// empty, which in UTF-16 means the FF FE order mark followed by a two-byte zero. The description
// is UTF-16LE ended by two zeros. The object data is always 1, 2, 3, 4.
Bytes geob(bool utf16, const std::string& description) {
  Bytes desc = utf16 ? Concat({Utf16LE(FromUtf8(description.c_str())), Bytes{0, 0}})
                     : Concat({BytesOf(description), Bytes{0}});
  return Concat({Bytes{static_cast<std::uint8_t>(utf16 ? 1 : 0)},
                 BytesOf("application/octet-stream"), Bytes{0},
                 utf16 ? Bytes{0xFF, 0xFE, 0, 0} : Bytes{0}, desc, Bytes{1, 2, 3, 4}});
}

struct ForeignCase {
  const char* name;
  Bytes tag;
  // Used as the skip for storedFrames, and only when the header's 0x40 flag is still set on the
  // written tag.
  std::size_t extendedHeader;  // bytes of a real extended header after the header
};

// Each tag as its kind of tagger writes it: the shapes that their own files
// carry, the odd ones included.
std::vector<ForeignCase> foreignCases() {
  const Bytes none = {0, 0, 0};
  // In the last case, the ten leading bytes form a 2.3 extended header whose size field of 6
  // counts the bytes after that field, so frames begin 10 bytes after the header. The two
  // old-encoder cases set the same 0x40 header flag with no such bytes, so their frames start
  // right after the header and their extendedHeader stays 0.
  return {
      {"iTunes 2.3: two TPE1, iTunNORM, iTunes flags, cover",
       Tag(3, Concat({Frame(3, "TPE1", Latin1Text("First")), Frame(3, "TPE1", Latin1Text("Second")),
                      Frame(3, "COMM", comm(BytesOf("eng"), "iTunNORM", " 0000031C 00000304")),
                      Frame(3, "TCMP", Latin1Text("1")), Frame(3, "TBPM", Latin1Text("128.00")),
                      Frame(3, "APIC", apic("")), Frame(3, "TYER", Latin1Text("c2001"))}),
           200),
       0},
      {"Picard 2.4: multi-value frames, TYER and TSOP kept by players",
       Tag(4, Concat({Frame(4, "TRCK", Concat({Bytes{3}, BytesOf("Track"), Bytes{0}, BytesOf("1/1")})),
                      Frame(4, "TCOM", Concat({Bytes{3}, BytesOf("A"), Bytes{0}, BytesOf("B")})),
                      Frame(4, "TXXX", Concat({Bytes{3}, BytesOf("Artists"), Bytes{0},
                                               BytesOf("A"), Bytes{0}, BytesOf("B")})),
                      Frame(4, "TYER", Latin1Text("2001")), Frame(4, "TSOC", Latin1Text("C")),
                      Frame(4, "TSO2", Latin1Text("D")), Frame(4, "TLAN", Latin1Text("zxx")),
                      Frame(4, "APIC", apic("cover"))}),
           100),
       0},
      {"old Windows player 2.3: TSOP, odd TRCK, languages of zeros and spaces",
       Tag(3, Concat({Frame(3, "TSOP", Latin1Text("Sort")), Frame(3, "TRCK", Latin1Text("Track / 1/1")),
                      Frame(3, "COMM", comm(Bytes{0, 0, 0}, "", "zeros")),
                      Frame(3, "COMM", comm(BytesOf("   "), "x", "spaces")),
                      Frame(3, "COMM", comm(Bytes{0, 'e', 0}, "y", "mixed")),
                      Frame(3, "USER", Concat({Bytes{0}, BytesOf("   "), BytesOf("terms")}), 0x20),
                      Frame(3, "TLAN", Latin1Text("zxx"))}),
           64),
       0},
      {"DJ software 2.3: same-description GEOB in Latin-1 and UTF-16, empty TKEY",
       Tag(3, Concat({Frame(3, "GEOB", geob(false, "Serato Markers_")),
                      Frame(3, "GEOB", geob(true, "Serato Markers_")), Frame(3, "TKEY", Bytes{0}),
                      Frame(3, "TIT1", Latin1Text("")), Frame(3, "APIC", apic("a")),
                      Frame(3, "APIC", apic("b"))}),
           50),
       0},
      {"podcast tool 2.4: unknown frames, frame flags with no name",
       Tag(4, Concat({Frame(4, "TENC", Bytes{0x41}, 0x20, 0x01), Frame(4, "TALB", Latin1Text("Show")),
                      Frame(4, "CHAP", Concat({BytesOf("ch0"), Bytes{0}, Bytes(16, 0)})),
                      Frame(4, "TDES", Latin1Text("Episode")), Frame(4, "PCST", Bytes{0, 0, 0, 0})}),
           30),
       0},
      {"ripper 2.3: comment and lyrics frames too short for a language",
       Tag(3, Concat({Frame(3, "COMM", Bytes{}), Frame(3, "USLT", Bytes{0, 'e'}),
                      Frame(3, "TALB", Latin1Text("Album"))}),
           20),
       0},
      {"old encoder 2.3: extended-header flag without an extended header",
       Tag(3, Concat({Frame(3, "TALB", Latin1Text("Album")), Frame(3, "TPE1", Latin1Text("Artist"))}),
           20, 0x40),
       0},
      {"old encoder 2.4: extended-header flag without an extended header",
       Tag(4, Concat({Frame(4, "TALB", Latin1Text("Album")), Frame(4, "TPE1", Latin1Text("Artist"))}),
           20, 0x40),
       0},
      {"2.3 with a real extended header",
       Tag(3, Concat({Bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 20}, Frame(3, "TALB", Latin1Text("Album"))}),
           20, 0x40),
       10},
  };
}

// Each TEST_P below runs once for each entry of foreignCases.
class ForeignFiles : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignFiles, SettingTheTitleKeepsEveryOtherFrameAndTheAudio) {
  const ForeignCase& c = GetParam();
  TagFile file(c.tag);
  const int read = file.tag.FrameCount();
  const Bytes before = file.FileBytes();
  // The byte-level walk must find exactly the frames the library read. Otherwise the comparisons
  // below would pass while missing some frames.
  const auto framesBefore = storedFrames(before, c.extendedHeader);
  ASSERT_EQ(static_cast<int>(framesBefore.size()), read);
  TID3TextFrame::FindOrCreate(&file.tag, fiTitle)->SetText(u"New title");
  file.tag.Commit();
  const Bytes after = file.FileBytes();
  // The skip comes from the written header. If the commit kept the extended-header flag, the
  // frames sit c.extendedHeader bytes in; if not, they follow the header directly.
  const std::size_t skip = (after[5] & 0x40) ? c.extendedHeader : 0;
  // TIT2 is taken from both sides because it is the only frame meant to change. Every other frame
  // must come back in the same order with the same bytes.
  EXPECT_EQ(without(storedFrames(after, skip), "TIT2"), without(framesBefore, "TIT2"));
  EXPECT_EQ(audioOf(after), audioOf(before));
  file.Reopen();
  // At least as many frames, because setting the title may add a TIT2 that was not there before.
  EXPECT_GE(file.tag.FrameCount(), read);
}

TEST_P(ForeignFiles, StrippingTakesOnlyThePictures) {
  const ForeignCase& c = GetParam();
  TagFile file(c.tag);
  const Bytes before = file.FileBytes();
  // A controller with no file yet. StripPictureFrames is given the path itself.
  TID3Controller tag;
  const bool stripped = StripPictureFrames(tag, file.path);
  const Bytes after = ReadFileBytes(file.path);
  const auto framesBefore = storedFrames(before, c.extendedHeader);
  // When nothing was stripped, the file must be left byte for byte as it was.
  if (!stripped) {
    EXPECT_EQ(after, before);
    return;
  }
  const std::size_t skip = (after[5] & 0x40) ? c.extendedHeader : 0;
  // Exactly the APIC frames are gone. No other frame is dropped, reordered or rewritten.
  EXPECT_EQ(storedFrames(after, skip), without(framesBefore, "APIC"));
  EXPECT_EQ(audioOf(after), audioOf(before));
}

INSTANTIATE_TEST_SUITE_P(Taggers, ForeignFiles, testing::ValuesIn(foreignCases()),
                         [](const testing::TestParamInfo<ForeignCase>& info) {
                           // Gtest parameter names may hold only letters, digits and underscores,
                           // so the cases are named by index rather than by their descriptions.
                           return "Case" + std::to_string(info.index);
                         });

TEST(MalformedTags, AFrameRunningPastTheTagRefusesTheCommitAndLeavesTheFile) {
  Bytes broken = Frame(3, "TPE1", Latin1Text("Artist"));
  // Byte 7 is the low byte of the 2.3 frame size. At 0x7F the frame claims a 127-byte body, and
  // with no padding the tag holds nothing like that.
  broken[7] = 0x7F;  // a size far past the end of the tag
  TagFile file(Tag(3, Concat({Frame(3, "TALB", Latin1Text("Album")), broken}), 0));
  // Only TALB is read. The broken frame and everything after it are kept as the unreadable rest.
  EXPECT_EQ(file.tag.FrameCount(), 1);
  EXPECT_NE(file.tag.UnreadableRest(), "");
  const Bytes before = file.FileBytes();
  TID3TextFrame::FindOrCreate(&file.tag, fiTitle)->SetText(u"New title");
  // MessageOf returns the message of what the commit throws. A refused commit must leave every
  // byte of the file alone.
  EXPECT_NE(MessageOf([&] { file.tag.Commit(); }).find("cannot be read to its end"),
            std::string::npos);
  EXPECT_EQ(file.FileBytes(), before);
}

TEST(MalformedTags, AFrameTooShortToWriteAgainIsWrittenAnewOnceChanged) {
  // A COMM frame with an empty body has no room for an encoding or a language.
  TagFile file(Tag(3, Concat({Frame(3, "COMM", Bytes{}), Frame(3, "TALB", Latin1Text("A"))}), 20));
  auto* comment = dynamic_cast<TID3ContentFrame*>(file.tag.Frames()[0]);
  ASSERT_NE(comment, nullptr);
  comment->SetText(u"Now said");
  file.CommitAndReopen();
  comment = dynamic_cast<TID3ContentFrame*>(file.tag.Frames().FindFrame(fiComment));
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Text(), u"Now said");
  // Once changed, the comment is written out in full, and the language it was missing becomes
  // "XXX".
  EXPECT_EQ(comment->Language(), "XXX");
}

TEST(MalformedTags, AnExtendedHeaderRunningPastTheTagRefusesTheCommit) {
  // In 2.3 the extended header's size is a plain big-endian value, so 0, 0, 0x7F, 0 declares 32512
  // bytes, far past a tag that holds only TALB and 20 bytes of padding.
  TagFile file(Tag(3, Concat({Bytes{0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0},
                              Frame(3, "TALB", Latin1Text("Album"))}),
                   20, 0x40));
  // With the extended header unreadable, not even TALB is read as a frame.
  EXPECT_EQ(file.tag.FrameCount(), 0);
  const Bytes before = file.FileBytes();
  TID3TextFrame::FindOrCreate(&file.tag, fiTitle)->SetText(u"New title");
  EXPECT_NE(MessageOf([&] { file.tag.Commit(); }).find("extended header"), std::string::npos);
  EXPECT_EQ(file.FileBytes(), before);
}

TEST(MalformedTags, AYearOfOtherTextShowsThatText) {
  // "c2001" is not a plain year, yet it is still found as the year frame and shows its text
  // unchanged.
  TagFile file(Tag(3, Frame(3, "TYER", Latin1Text("c2001")), 10));
  auto* year = dynamic_cast<TID3CustomTextFrame*>(file.tag.Frames().FindFrame(fiYear));
  ASSERT_NE(year, nullptr);
  EXPECT_EQ(year->Text(), u"c2001");
}

// Writes the lowest byte first, width bytes in all. For example, 301 at width 4 gives 0x2D, 0x01,
// 0, 0.
Bytes littleEndian(std::uint64_t v, int width) {
  Bytes b;
  for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}

// The inverse of littleEndian: it reads width bytes from at, the lowest byte first.
std::uint64_t littleEndianAt(const Bytes& b, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint64_t{b[at + i]} << (8 * i);
  return v;
}

// A RIFF WAVE file whose odd tag chunk stands before the audio, and an RF64
// file with no tag chunk, whose sizes are in its ds64 chunk.
TEST(ContainerChunks, TheTagIsWrittenIntoItsChunkAndTheSizesFollow) {
  // 301 bytes is odd, so the data chunk needs the pad byte that follows the samples.
  const Bytes pcm(301, 0x5A);
  const Bytes fmt = Concat({BytesOf("fmt "), littleEndian(16, 4),
                            Bytes{1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0}});
  const Bytes data = Concat({BytesOf("data"), littleEndian(pcm.size(), 4), pcm, Bytes{0}});
  // RIFF chunks are padded to an even length, so the odd-sized id3 chunk is followed by a zero
  // byte.
  const Bytes tag = Tag(3, Frame(3, "TPE1", Latin1Text("Artist")));  // 27 bytes: odd
  const Bytes riffBody =
      Concat({BytesOf("WAVE"), fmt, BytesOf("id3 "), littleEndian(tag.size(), 4), tag, Bytes{0},
              data});
  const Bytes riff = Concat({BytesOf("RIFF"), littleEndian(riffBody.size(), 4), riffBody});
  // In RF64 the 32-bit sizes of the RIFF header and data chunk hold 0xFFFFFFFF, and the real sizes
  // are kept in ds64.
  const Bytes wideData = Concat({BytesOf("data"), littleEndian(0xFFFFFFFF, 4), pcm, Bytes{0}});
  // The ds64 body is 28 bytes: an 8-byte RIFF size (0 here, filled in below), the 8-byte data
  // size, an 8-byte count, and a 4-byte table length of 0.
  const Bytes ds64 = Concat({BytesOf("ds64"), littleEndian(28, 4), littleEndian(0, 8),
                             littleEndian(pcm.size(), 8), littleEndian(pcm.size(), 8),
                             littleEndian(0, 4)});
  Bytes rf64 = Concat({BytesOf("RF64"), littleEndian(0xFFFFFFFF, 4), BytesOf("WAVE"), ds64, fmt,
                       wideData});
  // The 64-bit RIFF size sits at offset 20: "RF64" (4) + size (4) + "WAVE" (4) + "ds64" (4) + its
  // size field (4). Like the 32-bit field, it counts the file minus its first 8 bytes.
  const Bytes riffSize = littleEndian(rf64.size() - 8, 8);
  std::copy(riffSize.begin(), riffSize.end(), rf64.begin() + 20);

  for (const Bytes& file : {riff, rf64}) {
    TempDir dir;
    const std::string path = dir.File("a.wav");
    WriteFileBytes(path, file);
    TID3Controller c;
    c.SetFileName(path);
    c.Open();
    // The RIFF file has one frame from its id3 chunk. The RF64 file has no tag chunk, so it starts
    // with none.
    EXPECT_EQ(c.FrameCount(), file == riff ? 1 : 0);
    TID3TextFrame::FindOrCreate(&c, fiTitle)->SetText(u"Title");
    c.Commit();
    const Bytes after = ReadFileBytes(path);
    const bool wide = file == rf64;
    ASSERT_EQ(std::string(after.begin(), after.begin() + 4), wide ? "RF64" : "RIFF");
    // The container's own size must follow the tag's growth. It is read as 32 bits at offset 4 for
    // RIFF, or as 64 bits at offset 20 for RF64.
    EXPECT_EQ(littleEndianAt(after, wide ? 20 : 4, wide ? 8 : 4), after.size() - 8);
    EXPECT_EQ(after.size() % 2, 0u);
    const Bytes& audio = wide ? wideData : data;
    // The whole data chunk, pad byte included, must still be in the file unchanged.
    EXPECT_NE(std::search(after.begin(), after.end(), audio.begin(), audio.end()), after.end());
    c.Close();
    c.Open();
    // After reopening, there is exactly one frame more: the title.
    EXPECT_EQ(c.FrameCount(), file == riff ? 2 : 1);
    EXPECT_EQ(TID3TextFrame::Find(&c, fiTitle)->Text(), u"Title");
  }
}

TEST(ContainerChunks, FilesWhoseChunksOrSizeCannotBeFollowedAreLeftAsTheyAre) {
  const Bytes fmt = Concat({BytesOf("fmt "), littleEndian(16, 4),
                            Bytes{1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0}});
  const Bytes data = Concat({BytesOf("data"), littleEndian(6, 4), Bytes(6, 0x5A)});
  const Bytes tag = Tag(3, Frame(3, "TPE1", Latin1Text("Artist")));
  const Bytes tagChunk =
      Concat({BytesOf("id3 "), littleEndian(tag.size(), 4), tag, Bytes(tag.size() & 1, 0)});
  // An RF64 file marked as keeping its size in a ds64 chunk that is not
  // there: the size would be written over the chunk that stands there.
  const Bytes noDs64 =
      Concat({BytesOf("RF64"), littleEndian(0xFFFFFFFF, 4), BytesOf("WAVE"), fmt, data});
  // Returns the commit's message. A commit that succeeds gives an empty string, as the assertion
  // below relies on.
  const auto commitTitle = [](const std::string& path) {
    TID3Controller tagged;
    tagged.SetFileName(path);
    tagged.Open();
    TID3TextFrame::FindOrCreate(&tagged, fiTitle)->SetText(u"Title");
    return MessageOf([&] { tagged.Commit(); });
  };
  // An RF64 file whose 32-bit size the commit would turn into that mark.
  Bytes nearMark = Concat({BytesOf("RF64"), littleEndian(0, 4), BytesOf("WAVE"), fmt, data});
  {
    TempDir dir;
    const std::string path = dir.File("grown.wav");
    WriteFileBytes(path, nearMark);
    ASSERT_EQ(commitTitle(path), "");
    // The first commit, made on a copy, shows how many bytes a commit adds. Declaring 0xFFFFFFFF
    // minus that growth means the next commit would land the 32-bit size exactly on the ds64 mark.
    const Bytes size = littleEndian(0xFFFFFFFF - (ReadFileBytes(path).size() - nearMark.size()), 4);
    std::copy(size.begin(), size.end(), nearMark.begin() + 4);
  }
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      // A chunk declaring more than the file holds hides what follows it.
      {"oversized chunk",
       Concat({BytesOf("RIFF"), littleEndian(40, 4), BytesOf("WAVE"), BytesOf("junk"),
               littleEndian(5000, 4), Bytes(28, 1)}),
       "cannot be followed"},
      {"RF64 without ds64", noDs64, "without the ds64 chunk"},
      {"RF64 without ds64, with a tag chunk", Concat({noDs64, tagChunk}), "without the ds64 chunk"},
      {"RF64 growing to the ds64 mark", nearMark, "too big for its container"},
  };
  // For each case, the refusal must name its reason, and the file must keep every byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("a.wav");
    WriteFileBytes(path, c.file);
    EXPECT_NE(commitTitle(path).find(c.reason), std::string::npos);
    EXPECT_EQ(ReadFileBytes(path), c.file);
  }
}

}  // namespace
}  // namespace varlo::test
