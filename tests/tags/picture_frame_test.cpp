/*
 * Tests the attached-picture frame (APIC, PIC in version 2.2) and the in-memory picture object
 * TID3Picture. The read tables feed raw bodies through the shared tag fixture and, for cases
 * marked unchanged, expect a commit to rewrite the file byte for byte. Other tests build frames
 * through FindOrCreate and check sizes, layouts and round trips in every write setting, plus the
 * duplicate and description-length rules. They also cover MIME-type and format mapping, and the
 * exchange of bytes between frames and TID3Picture, including one shared copy of large data. The
 * last group tags a real MP3 with mutagen from Python, reads and commits it here, and compares
 * mutagen's dumps before and after.
 */
#include "tags/picture_frame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tag_file.h"
#include "tags/content_frames.h"
#include "tags/counter_frames.h"
#include "tags/object_frames.h"
#include "tags/picture.h"
#include "tags/tag_facade.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Opening bytes of a JPEG (start-of-image and JFIF markers) and of a PNG (signature plus the first
// chunk length). The cut cases below show shorter prefixes are not recognised.
const Bytes kJpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
const Bytes kPngStart = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0x0D};

Bytes apic(std::uint8_t encoding, const std::string& mime, std::uint8_t type, const Bytes& desc,
           const Bytes& rest) {
  // The version 2.3 and later layout: encoding byte, MIME type and terminator, picture type byte,
  // then description and rest as given, so the caller supplies the description's terminator.
  return Concat({Bytes{encoding}, BytesOf(mime), Bytes{0, type}, desc, rest});
}

// The standard version 2.2 layout: a 3-letter image format, no zero byte.
Bytes pic(const std::string& format, std::uint8_t type, const std::string& desc,
          const Bytes& rest) {
  // Only one zero byte ends the description, so every PIC case here uses encoding 0.
  return Concat({Bytes{0}, BytesOf(format), Bytes{type}, BytesOf(desc), Bytes{0}, rest});
}

}  // namespace

// Types outside the known range (21 and 255) read back as ptOther, so those cases cannot rewrite
// unchanged. A MIME type of --> marks a link: the rest of the body becomes the URL and the data
// stays empty. In 2.2, JPG, PNG and GIF map to image/jpeg, image/png and image/gif, and the
// unchanged flag expects them mapped back on write.
TEST(PictureFrame, ReadTable) {
  const std::u16string shalom = U(kShalom);
  struct Case {
    const char* name;
    int version;
    Bytes body;
    std::string mime;
    TID3PictureType type;
    std::u16string description;
    std::string url;
    Bytes data;
    bool unchanged;  // written back byte for byte
  } cases[] = {
      {"2.3 cover", 3, apic(0, "image/jpeg", 3, {0}, kJpegStart), "image/jpeg", ptCoverFront, u"",
       "", kJpegStart, true},
      {"2.3 UTF-16", 3, apic(1, "image/png", 4, Concat({Utf16LE(shalom), {0, 0}}), kPngStart),
       "image/png", ptCoverBack, shalom, "", kPngStart, true},
      {"2.4 UTF-8",
       4,
       apic(3, "image/png", 20, Concat({BytesOf(kShalom), {0}}), {1, 2}),
       "image/png",
       ptPublisherLogotype,
       shalom,
       "",
       {1, 2},
       true},
      {"link",
       3,
       apic(0, "-->", 7, Bytes{'d', 0}, BytesOf("http://x.org/a.jpg")),
       "-->",
       ptLeadArtist,
       u"d",
       "http://x.org/a.jpg",
       {},
       true},
      {"type 21", 3, apic(0, "image/gif", 21, {0}, {7}), "image/gif", ptOther, u"", "", {7}, false},
      {"type 255",
       4,
       apic(0, "image/gif", 255, {0}, {7}),
       "image/gif",
       ptOther,
       u"",
       "",
       {7},
       false},
      {"empty body", 3, {}, "", ptOther, u"", "", {}, false},
      {"MIME type without terminator",
       3,
       Concat({Bytes{0}, BytesOf("image/png")}),
       "image/png",
       ptOther,
       u"",
       "",
       {},
       false},
      {"ends after the type",
       3,
       Concat({Bytes{0}, BytesOf("image/png"), Bytes{0, 4}}),
       "image/png",
       ptCoverBack,
       u"",
       "",
       {},
       false},
      {"2.2 JPG", 2, pic("JPG", 3, "c", kJpegStart), "image/jpeg", ptCoverFront, u"c", "",
       kJpegStart, true},
      {"2.2 PNG", 2, pic("PNG", 0, "", kPngStart), "image/png", ptOther, u"", "", kPngStart, true},
      {"2.2 GIF", 2, pic("GIF", 1, "", {1}), "image/gif", ptFileIcon, u"", "", {1}, true},
      {"2.2 link",
       2,
       pic("-->", 8, "", BytesOf("http://x.org/")),
       "-->",
       ptArtist,
       u"",
       "http://x.org/",
       {},
       true},
      {"2.2 short format", 2, Concat({Bytes{0}, BytesOf("JP")}), "", ptOther, u"", "", {}, false},
  };
  for (const auto& c : cases) {
    // Version 2.2 frames use the id PIC.
    const Bytes tag = Tag(c.version, Frame(c.version, c.version == 2 ? "PIC" : "APIC", c.body), 40);
    TagFile f(tag);
    auto* frame = f.At<TID3PictureFrame>(0);
    ASSERT_NE(frame, nullptr) << c.name;
    EXPECT_EQ(frame->MIMEType(), c.mime) << c.name;
    EXPECT_EQ(frame->PictureType(), c.type) << c.name;
    EXPECT_EQ(frame->Description(), c.description) << c.name;
    EXPECT_EQ(frame->URL(), c.url) << c.name;
    EXPECT_EQ(frame->Data(), c.data) << c.name;
    // IsLink must agree with whether a URL was read.
    EXPECT_EQ(frame->IsLink(), !c.url.empty()) << c.name;
    // As in the other read tables, the UTF-16 and UTF-8 descriptions are expected back unaltered
    // under this setting.
    f.tag.SetWriteEncodingAs(ifeDontCare);
    f.tag.Commit();
    if (c.unchanged) {
      EXPECT_EQ(f.FileBytes(), Concat({tag, FakeAudio()})) << c.name;
    }
  }
}

TEST(PictureFrame, SizeAndLayoutAsWritten) {
  const Bytes data(1000, 0x5A);
  struct Case {
    const char* name;
    int version;
    bool link;
    // Picture in 2.3: empty description 0, image/jpeg 10, description terminator 1, 1000 data
    // bytes, and 3 for encoding, MIME terminator and type, 1014 in all. Link: 0 + 1 terminator +
    // 13 URL bytes + 6. The 6 are encoding 1, --> 3, terminator 1 and type 1. In 2.2 the MIME type
    // becomes the three-letter format JPG.
    std::uint32_t size;
    Bytes frame;
  } cases[] = {
      {"picture", 3, false, 0 + 10 + 1 + 1000 + 3,
       Frame(3, "APIC", apic(0, "image/jpeg", 3, {0}, data))},
      {"link", 3, true, 0 + 1 + 13 + 6,
       Frame(3, "APIC", apic(0, "-->", 3, {0}, BytesOf("http://x.org/")))},
      {"2.2 picture", 2, false, 1 + 3 + 1 + 1 + 1000, Frame(2, "PIC", pic("JPG", 3, "", data))},
      {"2.2 link", 2, true, 1 + 3 + 1 + 1 + 13,
       Frame(2, "PIC", pic("-->", 3, "", BytesOf("http://x.org/")))},
  };
  for (const auto& c : cases) {
    TagFile f(Tag(c.version, {}, 20));
    TID3PictureFrame* frame = TID3PictureFrame::FindOrCreate(&f.tag, ptCoverFront);
    frame->SetMIMEType("image/jpeg");
    // SetURL replaces the MIME type set just before with -->, which is why the link frames hold
    // --> and count 3 MIME bytes, not 10.
    if (c.link)
      frame->SetURL("http://x.org/");
    else
      frame->SetData(data.data(), static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(frame->FrameSize(), c.size) << c.name;
    f.tag.Commit();
    EXPECT_EQ(FirstFrameBytes(f.FileBytes(), c.version), c.frame) << c.name;
  }
}

TEST(PictureFrame, RoundTripInEveryVersionAndEncoding) {
  Hebrew1255 cp;
  const std::u16string shalom = U(kShalom);
  // The PNG start plus zero, 0xFF and 0xFF 0xE0 bytes, patterns that must survive
  // unsynchronisation in every setting.
  const Bytes data = Concat({kPngStart, Bytes{0, 0xFF, 0, 0xFF, 0xE0}});
  for (const WriteSetting& w : AllWriteSettings()) {
    const std::string name = "v2." + std::to_string(w.version) + " encoding " +
                             std::to_string(static_cast<int>(w.encoding));
    TagFile f(Tag(w.version, {}, 64));
    f.tag.SetWriteEncodingAs(w.encoding);
    TID3PictureFrame* band = TID3PictureFrame::FindOrCreate(&f.tag, ptBand);
    band->SetMIMEType("image/png");
    band->SetDescription(shalom);
    band->SetData(data.data(), static_cast<std::uint32_t>(data.size()));
    TID3PictureFrame* link = TID3PictureFrame::FindOrCreate(&f.tag, ptArtist);
    // The link frame has no MIME type set; reading it back still gives -->.
    link->SetURL("http://example.org/artist.jpg");
    link->SetDescription(u"web");
    f.CommitAndReopen();

    band = TID3PictureFrame::Find(&f.tag, ptBand);
    ASSERT_NE(band, nullptr) << name;
    EXPECT_EQ(band->MIMEType(), "image/png") << name;
    EXPECT_EQ(band->Description(), shalom) << name;
    EXPECT_EQ(band->Data(), data) << name;
    link = TID3PictureFrame::Find(&f.tag, ptArtist);
    ASSERT_NE(link, nullptr) << name;
    EXPECT_TRUE(link->IsLink()) << name;
    EXPECT_EQ(link->MIMEType(), "-->") << name;
    EXPECT_EQ(link->URL(), "http://example.org/artist.jpg") << name;
    EXPECT_EQ(link->Description(), u"web") << name;
  }
}

TEST(PictureFrame, Duplicates) {
  // Two pictures clash when type and description match case-sensitively. File icons (type 1) and
  // other file icons (type 2) are each kept once whatever their descriptions, but a file icon does
  // not clash with an other-file icon.
  auto picture = [](std::uint8_t type, const char* desc) {
    return Frame(3, "APIC", apic(0, "image/png", type, Concat({BytesOf(desc), {0}}), kPngStart));
  };
  struct Case {
    const char* name;
    Bytes frames;
    int kept;
  } cases[] = {
      {"covers a and b", Concat({picture(3, "a"), picture(3, "b")}), 2},
      {"covers a and a", Concat({picture(3, "a"), picture(3, "a")}), 1},
      {"covers a and A", Concat({picture(3, "a"), picture(3, "A")}), 2},
      {"file icons", Concat({picture(1, "a"), picture(1, "b")}), 1},
      {"other file icons", Concat({picture(2, "a"), picture(2, "b")}), 1},
      {"file icon and other file icon", Concat({picture(1, "a"), picture(2, "a")}), 2},
      {"front and back", Concat({picture(3, "a"), picture(4, "a")}), 2},
  };
  for (const auto& c : cases) {
    TagFile f(Tag(3, c.frames));
    TouchAll(f.tag);  // as the caller made them
    f.CommitAndReopen();
    EXPECT_EQ(f.tag.FrameCount(), c.kept) << c.name;
  }
}

TEST(PictureFrame, DescriptionLengthCheck) {
  // The second argument names the tag; that name appears in the error message below.
  TagFile f(Tag(3, {}, 20), "Tag1");
  TID3PictureFrame* frame = TID3PictureFrame::FindOrCreate(&f.tag, ptCoverFront);
  // 64 characters pass and 65 fail, so 64 is the limit.
  const std::u16string d64(64, u'd'), d65(65, u'd');
  frame->SetDescription(d64);
  EXPECT_TRUE(frame->CheckFrame(heRaise));
  frame->SetDescription(d65);
  // heBoolean reports the failure without changing the description; heRaise raises, and
  // heAutoCorrect cuts and returns true.
  EXPECT_FALSE(frame->CheckFrame(heBoolean));
  EXPECT_EQ(frame->Description(), d65);
  EXPECT_EQ(MessageOf([&] { frame->CheckFrame(heRaise); }),
            "Tag1: Error in frame APIC (Tag1APIC), '" + std::string(65, 'd') +
                "' is an invalid value. String is too long");
  EXPECT_TRUE(frame->CheckFrame(heAutoCorrect));
  EXPECT_EQ(frame->Description(), d64);
  // 64 description bytes, 1 terminator and 3 more: encoding, the empty MIME type's terminator and
  // type.
  EXPECT_EQ(frame->FrameSize(), 64u + 1 + 3) << "the size follows the cut";

  // A cut never leaves half a surrogate pair.
  frame->SetDescription(std::u16string(63, u'd') + u"\U0001F3B5" + u"x");
  // The emoji fills UTF-16 positions 64 and 65, so a cut at 64 would split it. The cut falls back
  // to 63, dropping both the emoji and the x.
  EXPECT_TRUE(frame->CheckFrame(heAutoCorrect));
  EXPECT_EQ(frame->Description(), std::u16string(63, u'd'));
}

TEST(PictureFrame, MimeTypeToExtension) {
  // The cases expect the subtype after the slash, or the whole string without one, matched
  // case-insensitively. Known subtypes such as jpeg, x-png, bitmap, x-ms-bmp, tiff and x-pict map
  // to fixed extensions; any other is kept as is, and an empty one gives a bare dot.
  const std::pair<const char*, const char*> cases[] = {
      {"image/jpeg", ".jpg"},
      {"IMAGE/JPEG", ".jpg"},
      {"jpeg", ".jpg"},
      {"image/png", ".png"},
      {"image/x-png", ".png"},
      {"image/gif", ".gif"},
      {"image/", "."},
      {"image/x-icon", ".x-icon"},
      {"image/bitmap", ".bmp"},
      {"image/x-ms-bmp", ".bmp"},
      {"image/tiff", ".tif"},
      {"image/x-pict", ".pic"},
      {"", "."},
  };
  for (const auto& [mime, ext] : cases) EXPECT_EQ(MimeTypeToExtension(mime), ext) << mime;
}

TEST(Picture, FormatsClassNamesAndMimeTypes) {
  // Recognised as a bitmap from BM, twelve zero bytes and then 40; text that merely starts with BM
  // is not.
  Bytes bmp = Concat({BytesOf("BM"), Bytes(12, 0), Bytes{40, 0, 0, 0}});
  struct Case {
    const char* name;
    Bytes data;
    TID3GraphicFormat format;
    const char* className;
    const char* mime;
  } cases[] = {
      {"jpeg", kJpegStart, gfJPEG, "TJPEGImage", "image/jpeg"},
      {"png", kPngStart, gfPNG, "TPngImage", "image/png"},
      {"gif87", BytesOf("GIF87a..."), gfGIF, "TGIFImage", "image/gif"},
      {"gif89", BytesOf("GIF89a..."), gfGIF, "TGIFImage", "image/gif"},
      {"bitmap", bmp, gfBitmap, "TBitmap", "image/bitmap"},
      {"text starting with BM", BytesOf("BMW and other cars"), gfUnknown, "", "image/"},
      {"cut jpeg", {0xFF, 0xD8}, gfUnknown, "", "image/"},
      {"cut png", Bytes(kPngStart.begin(), kPngStart.begin() + 7), gfUnknown, "", "image/"},
      {"empty", {}, gfUnknown, "", "image/"},
  };
  for (const auto& c : cases) {
    TID3Picture p;
    p.Assign(c.data);
    EXPECT_EQ(p.Format(), c.format) << c.name;
    EXPECT_EQ(p.ClassName(), c.className) << c.name;
    // GraphicClassToMimeType maps the class for each format to its MIME type and gives image/ for
    // an empty class name.
    EXPECT_EQ(GraphicClassToMimeType(p.ClassName()), c.mime) << c.name;
  }
  // Alternative class names map to the same MIME types, while an unknown class gives image/.
  EXPECT_EQ(GraphicClassToMimeType("TJpgImage"), "image/jpeg");
  EXPECT_EQ(GraphicClassToMimeType("TBmpImage"), "image/bitmap");
  EXPECT_EQ(GraphicClassToMimeType("TMetafile"), "image/");
}

TEST(Picture, ChangesAreReported) {
  TID3Picture a, b;
  int changes = 0;
  // Only a has a handler, so changes to b are not counted; a's Assign, Assign from b and Clear
  // make three.
  a.OnChange = [&](TID3Picture* sender) {
    EXPECT_EQ(sender, &a);
    ++changes;
  };
  a.Assign(kJpegStart);
  b.Assign(kPngStart.data(), kPngStart.size());
  a.Assign(b);
  EXPECT_EQ(a.Data(), kPngStart);
  EXPECT_EQ(a.Format(), gfPNG);
  a.Clear();
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(a.Format(), gfUnknown);
  EXPECT_EQ(changes, 3);
}

TEST(PictureFrame, ExchangeWithPicturesInMemory) {
  TagFile f(Tag(3, {}, 20));
  TID3PictureFrame* frame = TID3PictureFrame::FindOrCreate(&f.tag, ptCoverFront);
  frame->SetMIMEType("image/jpeg");
  frame->SetDescription(u"cover");

  TID3Picture png;
  png.Assign(kPngStart);
  // Assign from a picture replaces only the data, leaving MIME type, description and picture type
  // alone.
  frame->Assign(png);
  EXPECT_EQ(frame->Data(), kPngStart);
  EXPECT_EQ(frame->MIMEType(), "image/jpeg") << "the MIME type is the caller's business";
  EXPECT_EQ(frame->PictureType(), ptCoverFront);

  TID3Picture out;
  // AssignTo returns true and sets the destination's format from the sniffed bytes.
  EXPECT_TRUE(frame->AssignTo(out));
  EXPECT_EQ(out.Data(), kPngStart);
  EXPECT_EQ(out.Format(), gfPNG);

  // Bytes of no known format leave the destination as it was.
  const Bytes junk = {1, 2, 3};
  frame->SetData(junk.data(), 3);
  EXPECT_FALSE(frame->AssignTo(out));
  EXPECT_EQ(out.Data(), kPngStart);

  // A link gives no picture.
  frame->SetData(nullptr, 0);
  frame->SetURL("http://x.org/");
  EXPECT_TRUE(frame->AssignTo(out));
  EXPECT_TRUE(out.Empty());

  // FindOrCreate for the back cover makes a new frame, but Assign copies every field, so the copy
  // becomes a front-cover link.
  TID3PictureFrame* copy = TID3PictureFrame::FindOrCreate(&f.tag, ptCoverBack);
  copy->Assign(frame);
  EXPECT_EQ(copy->PictureType(), ptCoverFront);
  EXPECT_EQ(copy->URL(), "http://x.org/");
  EXPECT_EQ(copy->Description(), u"cover");

  // An empty picture clears the frame.
  frame->Assign(TID3Picture());
  EXPECT_TRUE(frame->IsEmpty());
  // An empty picture also resets MIME type and picture type, not just the data.
  EXPECT_EQ(frame->MIMEType(), "");
  EXPECT_EQ(frame->PictureType(), ptOther);
}

// A large picture is held once: the frame shares the bytes read from the tag,
// and the tag object's picture view shares the frame's; a change of either
// leaves the other as it was.
TEST(PictureFrame, LargePictureBytesAreHeldOnce) {
  Bytes jpeg(300 * 1024, 7);
  jpeg[0] = 0xFF, jpeg[1] = 0xD8, jpeg[2] = 0xFF;
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  // The body is encoding 0, image/jpeg and its terminator, type 3 (front cover), an empty
  // description's terminator, then the JPEG bytes.
  WriteFileBytes(
      path, Concat({Tag(3, Frame(3, "APIC",
                                 Concat({BytesOf(std::string("\0image/jpeg\0\3\0", 14)), jpeg}))),
                    FakeAudio()}));
  TID3v2 tag;
  tag.SetFileName(path);
  tag.Open();
  TID3PictureFrame* frame = TID3PictureFrame::Find(&tag, ptCoverFront);
  ASSERT_NE(frame, nullptr);
  const TID3Picture& view = tag.Images().Pictures().CoverFront();
  EXPECT_EQ(frame->Data(), jpeg);
  // Same data pointer: the view and the frame share one buffer.
  EXPECT_EQ(view.Data().data(), frame->Data().data());

  Bytes other = jpeg;
  other[10] = 8;
  // SetData gives the frame new bytes while the view keeps the old ones; the commit writes the
  // new.
  frame->SetData(other.data(), static_cast<std::uint32_t>(other.size()));
  EXPECT_EQ(view.Data(), jpeg);
  EXPECT_EQ(frame->Data(), other);
  tag.Commit();
  tag.Close();
  tag.Open();
  EXPECT_EQ(TID3PictureFrame::Find(&tag, ptCoverFront)->Data(), other);
}

TEST(PictureFrame, FindByTypeAndClassRules) {
  TagFile f(Tag(3, Concat({Frame(3, "APIC", apic(0, "image/png", 4, {0}, kPngStart)),
                           Frame(3, "APIC", apic(0, "image/png", 3, {0}, kPngStart))})));
  // Find returns the picture of the asked type even though a back cover precedes it.
  TID3PictureFrame* front = TID3PictureFrame::Find(&f.tag, ptCoverFront);
  EXPECT_EQ(front, f.tag.Frames()[1]);
  EXPECT_EQ(TID3PictureFrame::FindOrCreate(&f.tag, ptCoverFront), front);
  EXPECT_EQ(TID3PictureFrame::Find(&f.tag, ptMedia), nullptr);
  // No media picture exists, so FindOrCreate adds a third frame.
  TID3PictureFrame* media = TID3PictureFrame::FindOrCreate(&f.tag, ptMedia);
  EXPECT_EQ(media->PictureType(), ptMedia);
  EXPECT_EQ(f.tag.FrameCount(), 3);
  EXPECT_TRUE(media->InheritsFrom(TID3FrameClass::fcBinary));
  EXPECT_TRUE(media->InheritsFrom(TID3FrameClass::fcPicture));
  EXPECT_FALSE(media->InheritsFrom(TID3FrameClass::fcGeneralObj));
  // The generic binary Find ignores picture type and returns the first picture frame.
  EXPECT_EQ(TID3BinaryFrame::Find(&f.tag, fiPicture), f.tag.Frames()[0]);

  TID3Controller closed;
  EXPECT_EQ(TID3PictureFrame::Find(&closed, ptMedia), nullptr);
  EXPECT_EQ(MessageOf([] { TID3PictureFrame::FindOrCreate(nullptr, ptMedia); }),
            "No controller specified");
  EXPECT_EQ(MessageOf([&] { TID3PictureFrame::FindOrCreate(&closed, ptMedia); }),
            "Controller is not active");

  // Empty and unicode rules.
  EXPECT_TRUE(media->IsEmpty());
  media->SetMIMEType("-->");
  // A link MIME type alone leaves the frame empty; a real MIME type does not.
  EXPECT_TRUE(media->IsEmpty());
  media->SetMIMEType("image/png");
  EXPECT_FALSE(media->IsEmpty());
  media->SetDescription(u"\u00D7");
  // The multiplication sign needs no Unicode while é below does, so the check goes by the
  // single-byte code page's characters, not by character range.
  EXPECT_FALSE(media->NeedsUnicode());
  media->SetDescription(u"\u00E9");  // not in Windows-1255
  EXPECT_TRUE(media->NeedsUnicode());
  media->SetDescription(U(kShalom));
  EXPECT_TRUE(media->NeedsUnicode());
}

// ---- a real file tagged by mutagen -------------------------------------------

namespace {

// Tags the MP3 with two real pictures (an 8x8 grey JPEG and a 2x2 PNG, made
// here), comments, lyrics in UTF-16 and UTF-8, a popularimeter, a play counter
// and an object; writes the pictures beside it.
const char* kMutagenTag = R"(
import sys, struct, zlib
from mutagen.id3 import ID3, APIC, COMM, USLT, POPM, PCNT, GEOB
path, version, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def jpeg():
    b = b'\xff\xd8\xff\xe0' + struct.pack('>H', 16) + b'JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00'
    b += b'\xff\xdb' + struct.pack('>H', 67) + b'\x00' + b'\x01' * 64
    b += b'\xff\xc0' + struct.pack('>HBHHB', 11, 8, 8, 8, 1) + b'\x01\x11\x00'
    for cls in (0x00, 0x10):
        b += b'\xff\xc4' + struct.pack('>H', 20) + bytes([cls, 1] + [0] * 15) + b'\x00'
    return b + b'\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\x3f\xff\xd9'
def png():
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    raw = (b'\x00' + b'\xff\x00\x00' * 2) * 2
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
jpg, png = jpeg(), png()
open(out + '/cover.jpg', 'wb').write(jpg)
open(out + '/back.png', 'wb').write(png)
heb = '\u05e9\u05dc\u05d5\u05dd'
t = ID3()
t.add(APIC(encoding=0, mime='image/jpeg', type=3, desc='front', data=jpg))
t.add(APIC(encoding=1, mime='image/png', type=4, desc=heb, data=png))
t.add(COMM(encoding=1, lang='heb', desc=heb, text=['comment ' + heb]))
t.add(USLT(encoding=1, lang='eng', desc='utf16', text='la la ' + heb))
t.add(USLT(encoding=3, lang='heb', desc='utf8', text=heb + '\nline 2'))
t.add(POPM(email='someone@example.org', rating=196, count=1234))
t.add(PCNT(count=42))
t.add(GEOB(encoding=3, mime='application/octet-stream', filename='notes.bin', desc='notes',
           data=b'\x00\x01\x02binary'))
t.save(path, v2_version=version)
)";

// Every frame's fields but its encoding (the library picks its own), bytes in
// hex, one frame a line.
const char* kMutagenDump = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
print('version', t.version[:2])
for f in sorted(t.values(), key=lambda f: f.HashKey):
    fields = [(s.name, getattr(f, s.name)) for s in f._framespec + f._optionalspec
              if s.name != 'encoding']
    print(f.FrameID, repr([(n, v.hex() if isinstance(v, bytes) else v) for n, v in fields]))
)";

// Runs the dump script on the file and returns all it prints, with errors merged in, so a failing
// script shows up as a mismatch, not as empty output.
std::string mutagenDump(const std::string& path) {
  std::string out;
  RunCommand(
      std::string(kPython) + " -c " + ShellQuote(kMutagenDump) + " " + ShellQuote(path) + " 2>&1",
      &out);
  return out;
}

// Lowercase hex, two digits per byte, matching bytes.hex in the dump so written data can be
// searched for there.
std::string hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t x : b) {
    s += digits[x >> 4];
    s += digits[x & 15];
  }
  return s;
}

}  // namespace

// Skips when no MP3 can be made or mutagen cannot be imported. For versions 3 and 4 the script
// tags a newly made MP3, which is read here and committed without edits, and mutagen's dump must
// not change. A second pass edits the rating and counter and adds an artist picture, and the dump
// must show those edits.
TEST(PictureFrameRealFile, MutagenFramesReadAndSurviveCommits) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
  if (RunCommand(std::string(kPython) + " -c 'import mutagen' 2>/dev/null") != 0)
    GTEST_SKIP() << "mutagen is missing";
  const std::u16string shalom = U(kShalom);
  for (int version : {3, 4}) {
    SCOPED_TRACE("v2." + std::to_string(version));
    // Each version starts from a newly made MP3.
    ASSERT_TRUE(MakeMp3(path));
    ASSERT_EQ(
        RunCommand(std::string(kPython) + " -c " + ShellQuote(kMutagenTag) + " " +
                   ShellQuote(path) + " " + std::to_string(version) + " " + ShellQuote(dir.Path())),
        0);
    const Bytes jpg = ReadFileBytes(dir.File("cover.jpg"));
    const Bytes png = ReadFileBytes(dir.File("back.png"));
    // Taken before any commit here; a commit after only reading must leave this dump identical.
    const std::string before = mutagenDump(path);
    ASSERT_NE(before.find("GEOB"), std::string::npos) << before;
    {
      // Scoped so this controller is gone before the file is dumped again.
      TID3Controller c;
      c.SetFileName(path);
      c.Open();
      TID3PictureFrame* front = TID3PictureFrame::Find(&c, ptCoverFront);
      ASSERT_NE(front, nullptr);
      EXPECT_EQ(front->MIMEType(), "image/jpeg");
      EXPECT_EQ(front->Description(), u"front");
      EXPECT_EQ(front->Data(), jpg);
      TID3Picture picture;
      EXPECT_TRUE(front->AssignTo(picture));
      EXPECT_EQ(picture.Format(), gfJPEG);
      TID3PictureFrame* back = TID3PictureFrame::Find(&c, ptCoverBack);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->MIMEType(), "image/png");
      EXPECT_EQ(back->Description(), shalom);
      EXPECT_EQ(back->Data(), png);
      EXPECT_TRUE(back->AssignTo(picture));
      EXPECT_EQ(picture.Format(), gfPNG);

      TID3ContentFrame* comment = TID3ContentFrame::Find(&c, fiComment);
      ASSERT_NE(comment, nullptr);
      EXPECT_EQ(comment->Language(), "heb");
      EXPECT_EQ(comment->Description(), shalom);
      EXPECT_EQ(comment->Text(), u"comment " + shalom);
      std::vector<std::u16string> lyrics;
      TID3Frame* f = nullptr;
      // FindFirstFrame and FindNextFrame walk every lyrics frame in turn; the texts are sorted so
      // their order in the tag does not matter.
      for (bool more = c.FindFirstFrame(fiUnsyncedLyrics, f); more;
           more = c.FindNextFrame(fiUnsyncedLyrics, f))
        lyrics.push_back(static_cast<TID3ContentFrame*>(f)->Text());
      std::sort(lyrics.begin(), lyrics.end());
      EXPECT_EQ(lyrics, (std::vector<std::u16string>{u"la la " + shalom, shalom + u"\nline 2"}));

      TID3PopularimeterFrame* stars = TID3PopularimeterFrame::Find(&c, "someone@example.org");
      ASSERT_NE(stars, nullptr);
      EXPECT_EQ(stars->Rating(), 196);
      EXPECT_EQ(stars->Counter(), 1234u);
      ASSERT_NE(TID3PlayCounterFrame::Find(&c), nullptr);
      EXPECT_EQ(TID3PlayCounterFrame::Find(&c)->Counter(), 42u);
      TID3GeneralObjFrame* object = TID3GeneralObjFrame::Find(&c, u"notes");
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(object->MIMEType(), "application/octet-stream");
      EXPECT_EQ(object->FileName(), u"notes.bin");
      EXPECT_EQ(object->Data(), Concat({Bytes{0, 1, 2}, BytesOf("binary")}));
      c.Commit();
    }
    EXPECT_EQ(mutagenDump(path), before);

    {
      TID3Controller c;
      c.SetFileName(path);
      c.Open();
      TID3PopularimeterFrame::Find(&c)->SetRating(255);
      TID3PlayCounterFrame::Find(&c)->SetCounter(43);
      TID3Picture picture;
      picture.Assign(png);
      TID3PictureFrame* artist = TID3PictureFrame::FindOrCreate(&c, ptArtist);
      artist->Assign(picture);
      // Assign copies only the bytes, so the MIME type is set from the picture's class, here
      // image/png.
      artist->SetMIMEType(GraphicClassToMimeType(picture.ClassName()));
      c.Commit();
    }
    const std::string after = mutagenDump(path);
    // The rating changes while the count stored in the popularimeter stays 1234.
    EXPECT_NE(after.find("('rating', 255), ('count', 1234)"), std::string::npos) << after;
    EXPECT_NE(after.find("PCNT [('count', 43)]"), std::string::npos) << after;
    // The dump names the picture type ARTIST. The line holding it is cut out, from the newline
    // before it to the one after, so the MIME and data checks apply to that frame alone.
    const auto artist = after.find("ARTIST");
    ASSERT_NE(artist, std::string::npos) << after;
    const std::string line = after.substr(after.rfind('\n', artist),
                                          after.find('\n', artist) - after.rfind('\n', artist));
    EXPECT_NE(line.find("('mime', 'image/png')"), std::string::npos) << line;
    EXPECT_NE(line.find(hex(png)), std::string::npos) << line;
  }
}

TEST(PictureFrame, AMimeTypeThatLooksLikeALinkStaysAPictureIn22) {
  // Cut to three letters for the 2.2 image format, "-->x" would read back as
  // a link with the picture gone.
  const Bytes body = Concat({Bytes{0}, BytesOf("-->x"), Bytes{0, 3, 0}, Bytes{1, 2, 3}});
  // Starts in 2.4 with MIME type -->x, then converts to 2.2, where the MIME type must become a
  // three-letter format.
  TagFile f(Tag(4, Frame(4, "APIC", body), 20));
  f.tag.ChangeToVersion(ive2_2);
  f.CommitAndReopen();
  auto* p = f.At<TID3PictureFrame>(0);
  ASSERT_NE(p, nullptr);
  // After conversion and reopening, the frame is still a picture with its data.
  EXPECT_FALSE(p->IsLink());
  EXPECT_EQ(p->Data(), (Bytes{1, 2, 3}));
}
