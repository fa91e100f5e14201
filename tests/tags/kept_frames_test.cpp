// A commit loses or alters nothing that nobody changed: unsynchronised 2.4
// tags, frames kept byte for byte, frames a version cannot hold, frames that
// cannot be decoded, and 2.4 frame sizes written as plain numbers.
#include <gtest/gtest.h>

#include "opened_tag.h"
#include "tags/binary_frames.h"
#include "tags/list_frames.h"
#include "tags/picture_frame.h"
#include "tags/text_frames.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// The unsynchronisation scheme: a zero after every FF that precedes a byte of
// E0 or above, or a zero, or the end.
Bytes Unsynchronised(const Bytes& in) {
  Bytes out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    out.push_back(in[i]);
    if (in[i] == 0xFF && (i + 1 == in.size() || in[i + 1] >= 0xE0 || in[i + 1] == 0))
      out.push_back(0);
  }
  return out;
}

std::string MutagenFrames(const std::string& path) {
  std::string out;
  RunCommand(std::string(kPython) + " -c " +
                 ShellQuote("import sys\nfrom mutagen.id3 import ID3\n"
                            "for f in ID3(sys.argv[1]).values(): print(repr(f))") +
                 " " + ShellQuote(path) + " 2>&1",
             &out);
  return out;
}

const Bytes kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0xFF};

Bytes PictureBody(std::uint8_t type) {
  return Concat({Bytes{0}, BytesOf("image/jpeg"), Bytes{0, type, 'c', 0}, kJpeg});
}

// A 2.4 frame whose body is unsynchronised, with a data length indicator
// when asked.
Bytes UnsyncFrame(const std::string& id, const Bytes& body, bool withLength) {
  const Bytes stored = Unsynchronised(body);
  if (!withLength) return Frame(4, id, stored, 0, 0x02);
  return Frame(4, id, Concat({SyncSafe4(static_cast<std::uint32_t>(body.size())), stored}), 0,
               0x03);
}

}  // namespace

TEST(KeptFrames, UnsynchronisedVersion24TagsAreDecodedFrameByFrame) {
  const Bytes title = Concat({Bytes{1}, Utf16LE(u"Ti")});  // FF FE needs escaping
  for (bool headerFlag : {true, false}) {
    const Bytes frames = Concat({UnsyncFrame("APIC", PictureBody(3), true),
                                 UnsyncFrame("TIT2", title, false),
                                 Frame(4, "TALB", Latin1Text("Album"), 0, headerFlag ? 0x02 : 0),
                                 UnsyncFrame("APIC", PictureBody(4), true)});
    TempDir dir;
    const std::string path = dir.File("u.mp3");
    ASSERT_TRUE(MakeMp3(path));
    WriteFileBytes(path, Concat({Tag(4, frames, 64, headerFlag ? 0x80 : 0), ReadFileBytes(path)}));
    TID3Controller tag;
    tag.SetFileName(path);
    tag.Open();
    std::vector<std::string> names;
    tag.Frames().GetFrameNames(names);
    ASSERT_EQ(names, (std::vector<std::string>{"APIC", "TIT2", "TALB", "APIC"})) << headerFlag;
    EXPECT_EQ(TID3TextFrame::Find(&tag, fiTitle)->Text(), u"Ti");
    EXPECT_EQ(TID3TextFrame::Find(&tag, fiAlbum)->Text(), u"Album");
    for (int i : {0, 3}) {
      auto* picture = static_cast<TID3PictureFrame*>(tag.Frames()[i]);
      EXPECT_EQ(picture->Data(), kJpeg) << i;
    }

    // Written back frame by frame: other readers see the same frames.
    TID3TextFrame::Find(&tag, fiAlbum)->SetText(u"Other");
    tag.Commit();
    const std::string seen = MutagenFrames(path);
    EXPECT_NE(seen.find("TIT2(encoding=<Encoding.UTF16: 1>, text=['Ti'])"), std::string::npos)
        << seen;
    EXPECT_NE(seen.find("text=['Other']"), std::string::npos) << seen;
    EXPECT_NE(seen.find("data=b'\\xff\\xd8\\xff\\xe0\\x00\\x10JFIF\\x00\\xff'"), std::string::npos)
        << seen;
    tag.Close();
    tag.Open();
    tag.Frames().GetFrameNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"APIC", "TIT2", "TALB", "APIC"}));
    EXPECT_EQ(TID3TextFrame::Find(&tag, fiTitle)->Text(), u"Ti");
  }
}

TEST(KeptFrames, UntouchedFramesKeepTheirBytes) {
  // A Latin-1 "Café" read through the code page, 2.4 multi-value frames, a
  // UTF-16 text without the usual byte order and a comment with trailing bytes.
  const std::vector<std::pair<std::string, Bytes>> frames = {
      {"TALB", Concat({Bytes{0}, BytesOf("Caf\xE9")})},
      {"TPE1", Concat({Bytes{3}, BytesOf("A"), Bytes{0}, BytesOf("B"), Bytes{0}, BytesOf("C")})},
      {"TIT2", Concat({Bytes{0}, BytesOf("One"), Bytes{0}, BytesOf("Two")})},
      {"TCON", Concat({Bytes{0}, BytesOf("Rock"), Bytes{0}, BytesOf("(12)")})},
      {"TIT3", Concat({Bytes{1}, Utf16(u"Sub", true, true), Bytes{0, 0}})},
      {"COMM", Concat({Bytes{0}, BytesOf("eng"), Bytes{0}, BytesOf("x"), Bytes{0, 0}})},
  };
  Bytes body;
  for (const auto& f : frames) body = Concat({body, Frame(4, f.first, f.second)});
  OpenedTag o(Tag(4, body, 100));
  TID3TextFrame::Find(&o.tag, fiSubTitle)->Text();
  o.tag.Commit();
  EXPECT_EQ(FramesInFile(o.path), frames);

  // A frame a caller changes follows the writing rules; the others stay.
  TID3TextFrame::Find(&o.tag, fiTitle)->SetText(u"New");
  o.tag.Commit();
  auto expected = frames;
  expected[2].second = Latin1Text("New");
  EXPECT_EQ(FramesInFile(o.path), expected);
}

TEST(KeptFrames, FramesAVersionCannotHoldAreLeftOut) {
  // PRIV has no 2.2 identifier; XYZ has none in 2.3.
  {
    OpenedTag o(Tag(3, Concat({Frame(3, "TIT2", Latin1Text("t")),
                               Frame(3, "PRIV", Concat({BytesOf("me"), Bytes{0, 1, 2}})),
                               Frame(3, "TALB", Latin1Text("a")),
                               Frame(3, "USLT", Concat({Bytes{0}, BytesOf("eng"), Bytes{0},
                                                        BytesOf("la")}))})));
    o.tag.ChangeToVersion(ive2_2);
    o.CommitAndReopen();
    EXPECT_EQ(o.Names(), (std::vector<std::string>{"TIT2", "TALB", "USLT"}));
  }
  {
    OpenedTag o(Tag(2, Concat({Frame(2, "XYZ", Bytes{1, 2}), Frame(2, "TT2", Latin1Text("t")),
                               Frame(2, "ULT", Concat({Bytes{0}, BytesOf("eng"), Bytes{0},
                                                       BytesOf("la")}))})));
    o.tag.ChangeToVersion(ive2_3);
    o.CommitAndReopen();
    EXPECT_EQ(o.Names(), (std::vector<std::string>{"TIT2", "USLT"}));
  }
  {
    // Through 2.2 and back before a commit, an unknown frame is still there.
    OpenedTag o(Tag(3, Concat({Frame(3, "XYZ1", Bytes{1, 2}), Frame(3, "TIT2", Latin1Text("t"))})));
    o.tag.ChangeToVersion(ive2_2);
    o.tag.ChangeToVersion(ive2_3);
    o.CommitAndReopen();
    EXPECT_EQ(o.Names(), (std::vector<std::string>{"XYZ1", "TIT2"}));
  }
}

TEST(KeptFrames, AFrameThatCannotBeDecodedIsKeptRaw) {
  // A compressed 2.3 title (decompressed size 5), an encrypted 2.4 album and
  // an encoding byte above 3; the frames around them are read as usual.
  const Bytes compressed = Concat({BigEndian(5, 4), Bytes{0x78, 0x9C, 0x01, 0x02, 0x03}});
  struct Case {
    int version;
    Bytes bad;
    const char* id;
  } cases[] = {
      {3, Frame(3, "TIT2", compressed, 0, 0x80), "TIT2"},
      {4, Frame(4, "TALB", Bytes{0x80, 0x11, 0x22, 0x33}, 0, 0x04), "TALB"},
      {3, Frame(3, "TPE1", Bytes{9, 'A'}), "TPE1"},
  };
  for (const auto& c : cases) {
    const Bytes lyrics = Concat({Bytes{0}, BytesOf("eng"), Bytes{0}, BytesOf("la")});
    const Bytes tag = Tag(c.version, Concat({Frame(c.version, "TPE2", Latin1Text("Band")), c.bad,
                                             Frame(c.version, "USLT", lyrics)}),
                          50);
    OpenedTag o(tag);
    ASSERT_EQ(o.Names(), (std::vector<std::string>{"TPE2", c.id, "USLT"})) << c.id;
    EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiBand)->Text(), u"Band");
    EXPECT_NE(dynamic_cast<TID3SkipFrame*>(o.tag.Frames()[1]), nullptr);
    o.tag.Commit();
    const Bytes file = o.FileBytes();
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(tag.size())), tag) << c.id;
    TID3TextFrame::Find(&o.tag, fiBand)->SetText(u"Other");
    o.CommitAndReopen();
    EXPECT_EQ(o.Names(), (std::vector<std::string>{"TPE2", c.id, "USLT"})) << c.id;
  }
}

TEST(KeptFrames, PlainVersion24FrameSizesAreRecognised) {
  // Bodies over 127 bytes, sizes written as plain 32-bit numbers.
  const Bytes longTitle = Latin1Text(std::string(200, 't'));
  const Bytes longAlbum = Latin1Text(std::string(300, 'a'));
  auto plainFrame = [](const std::string& id, const Bytes& body) {
    return Concat({BytesOf(id), BigEndian(static_cast<std::uint32_t>(body.size()), 4),
                   Bytes{0, 0}, body});
  };
  for (int padding : {0, 20}) {
    OpenedTag o(Tag(4, Concat({plainFrame("TIT2", longTitle), plainFrame("TALB", longAlbum),
                               plainFrame("TPE2", Latin1Text("b"))}),
                    static_cast<std::size_t>(padding)));
    ASSERT_EQ(o.Names(), (std::vector<std::string>{"TIT2", "TALB", "TPE2"})) << padding;
    EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiTitle)->Text(), std::u16string(200, u't'));
    EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiAlbum)->Text(), std::u16string(300, u'a'));
    EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiBand)->Text(), u"b");
    // Written back with sync-safe sizes.
    o.CommitAndReopen();
    EXPECT_EQ(BodyInFile(o.path, "TALB"), longAlbum);
    EXPECT_EQ(o.Names(), (std::vector<std::string>{"TIT2", "TALB", "TPE2"}));
  }
  // A sync-safe size that happens to be read both ways stays sync-safe.
  OpenedTag o(Tag(4, Concat({Frame(4, "TIT2", longTitle), Frame(4, "TPE2", Latin1Text("b"))})));
  EXPECT_EQ(o.Names(), (std::vector<std::string>{"TIT2", "TPE2"}));
}
