/*
 * Tests copying between the ID3v2 tag and the 128-byte ID3v1 block at the end of a file, through
 * TID3v2. CopyFromID3v1 fills text frames from the block and replaces frames already present only
 * when its argument is true. CopyToID3v1 appends a block built from the frames, replacing a block
 * already there, and throws once the tag is closed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/content_frames.h"
#include "tags/id3_error.h"
#include "tags/tag_facade.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

Bytes V1(const std::string& title, const std::string& artist, const std::string& year,
         std::uint8_t track, std::uint8_t genre) {
  // Fields sit at fixed offsets: title 3, artist 33, album 63, year 93, comment 97, track 126 and
  // genre 127; bytes left unwritten stay zero, so byte 125 is zero before the track. Title, artist
  // and year must not exceed their field widths.
  Bytes b(128, 0);
  std::memcpy(b.data(), "TAG", 3);
  std::memcpy(b.data() + 3, title.data(), title.size());
  std::memcpy(b.data() + 33, artist.data(), artist.size());
  std::memcpy(b.data() + 63, "Album", 5);
  std::memcpy(b.data() + 93, year.data(), year.size());
  std::memcpy(b.data() + 97, "note", 4);
  b[126] = track;
  b[127] = genre;
  return b;
}

}  // namespace

TEST(ID3v1Exchange, CopiesFromTheFileEndIntoFrames) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  // Title padded with spaces, as many writers do; a Hebrew artist in 1255.
  WriteFileBytes(path, Concat({Tag(3, Frame(3, "TIT2", Latin1Text("Old")), 500), FakeAudio(),
                               V1("New title   ", "\xE0\xE1", "1999", 7, 17)}));
  TID3v2 tag;
  tag.SetFileName(path);
  tag.Open();
  ASSERT_TRUE(tag.CopyFromID3v1(false));
  EXPECT_EQ(tag.Texts().Title(), u"Old") << "without overwrite an existing frame stays";
  EXPECT_EQ(tag.Texts().LeadArtist().Strings(0), u"\u05D0\u05D1");
  EXPECT_EQ(tag.Texts().Year(), 1999u);
  EXPECT_EQ(tag.Texts().TrackNum(), u"7");
  // Genre number 17 comes out as text starting with "(17)".
  EXPECT_EQ(tag.Texts().ContentType().Strings(0).substr(0, 4), u"(17)");
  ASSERT_TRUE(tag.CopyFromID3v1(true));
  // Trailing spaces in the ID3v1 title are dropped.
  EXPECT_EQ(tag.Texts().Title(), u"New title");
}

TEST(ID3v1Exchange, CopiesFramesIntoANewBlock) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  const Bytes start = Concat(
      {Tag(3,
           Concat({Frame(3, "TIT2", Latin1Text(std::string(40, 'x'))),
                   Frame(3, "TRCK", Latin1Text("12/20")), Frame(3, "TCON", Latin1Text("Hard Rock")),
                   Frame(3, "TYER", Latin1Text("2014"))}),
           200),
       FakeAudio()});
  WriteFileBytes(path, start);
  TID3v2 tag;
  tag.SetFileName(path);
  tag.Open();
  ASSERT_TRUE(tag.CopyToID3v1(true));
  const Bytes out = ReadFileBytes(path);
  ASSERT_EQ(out.size(), start.size() + 128);
  const Bytes block(out.end() - 128, out.end());
  EXPECT_EQ(std::string(block.begin(), block.begin() + 3), "TAG");
  // The 40-character title is cut to the 30 bytes of the field.
  EXPECT_EQ(std::string(block.begin() + 3, block.begin() + 33), std::string(30, 'x'));
  EXPECT_EQ(std::string(block.begin() + 93, block.begin() + 97), "2014");
  // "12/20" gives track 12, and "Hard Rock" gives genre number 79.
  EXPECT_EQ(block[126], 12);
  EXPECT_EQ(block[127], 79);
  // A second copy replaces the block instead of appending another.
  ASSERT_TRUE(tag.CopyToID3v1(true));
  EXPECT_EQ(ReadFileBytes(path).size(), out.size());
  tag.Close();
  EXPECT_THROW(tag.CopyToID3v1(true), EID3Error);
}
