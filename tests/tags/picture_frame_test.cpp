#include "tags/picture_frame.h"

#include <gtest/gtest.h>

#include "tag_file.h"
#include "tags/picture.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

const Bytes kJpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
const Bytes kPngStart = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0x0D};

Bytes apic(std::uint8_t encoding, const std::string& mime, std::uint8_t type, const Bytes& desc,
           const Bytes& rest) {
  return Concat({Bytes{encoding}, BytesOf(mime), Bytes{0, type}, desc, rest});
}

// The standard version 2.2 layout: a 3-letter image format, no zero byte.
Bytes pic(const std::string& format, std::uint8_t type, const std::string& desc,
          const Bytes& rest) {
  return Concat({Bytes{0}, BytesOf(format), Bytes{type}, BytesOf(desc), Bytes{0}, rest});
}

}  // namespace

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
    const Bytes tag = Tag(c.version, Frame(c.version, c.version == 2 ? "PIC" : "APIC", c.body), 40);
    TagFile f(tag);
    auto* frame = f.At<TID3PictureFrame>(0);
    ASSERT_NE(frame, nullptr) << c.name;
    EXPECT_EQ(frame->MIMEType(), c.mime) << c.name;
    EXPECT_EQ(frame->PictureType(), c.type) << c.name;
    EXPECT_EQ(frame->Description(), c.description) << c.name;
    EXPECT_EQ(frame->URL(), c.url) << c.name;
    EXPECT_EQ(frame->Data(), c.data) << c.name;
    EXPECT_EQ(frame->IsLink(), !c.url.empty()) << c.name;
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
    f.CommitAndReopen();
    EXPECT_EQ(f.tag.FrameCount(), c.kept) << c.name;
  }
}

TEST(PictureFrame, DescriptionLengthCheck) {
  TagFile f(Tag(3, {}, 20), "Tag1");
  TID3PictureFrame* frame = TID3PictureFrame::FindOrCreate(&f.tag, ptCoverFront);
  const std::u16string d64(64, u'd'), d65(65, u'd');
  frame->SetDescription(d64);
  EXPECT_TRUE(frame->CheckFrame(heRaise));
  frame->SetDescription(d65);
  EXPECT_FALSE(frame->CheckFrame(heBoolean));
  EXPECT_EQ(frame->Description(), d65);
  EXPECT_EQ(MessageOf([&] { frame->CheckFrame(heRaise); }),
            "Tag1: Error in frame APIC (Tag1APIC), '" + std::string(65, 'd') +
                "' is an invalid value. String is too long");
  EXPECT_TRUE(frame->CheckFrame(heAutoCorrect));
  EXPECT_EQ(frame->Description(), d64);
  EXPECT_EQ(frame->FrameSize(), 64u + 1 + 3) << "the size follows the cut";

  // A cut never leaves half a surrogate pair.
  frame->SetDescription(std::u16string(63, u'd') + u"\U0001F3B5" + u"x");
  EXPECT_TRUE(frame->CheckFrame(heAutoCorrect));
  EXPECT_EQ(frame->Description(), std::u16string(63, u'd'));
}

TEST(PictureFrame, MimeTypeToExtension) {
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
    EXPECT_EQ(GraphicClassToMimeType(p.ClassName()), c.mime) << c.name;
  }
  EXPECT_EQ(GraphicClassToMimeType("TJpgImage"), "image/jpeg");
  EXPECT_EQ(GraphicClassToMimeType("TBmpImage"), "image/bitmap");
  EXPECT_EQ(GraphicClassToMimeType("TMetafile"), "image/");
}

TEST(Picture, ChangesAreReported) {
  TID3Picture a, b;
  int changes = 0;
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
  frame->Assign(png);
  EXPECT_EQ(frame->Data(), kPngStart);
  EXPECT_EQ(frame->MIMEType(), "image/jpeg") << "the MIME type is the caller's business";
  EXPECT_EQ(frame->PictureType(), ptCoverFront);

  TID3Picture out;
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

  TID3PictureFrame* copy = TID3PictureFrame::FindOrCreate(&f.tag, ptCoverBack);
  copy->Assign(frame);
  EXPECT_EQ(copy->PictureType(), ptCoverFront);
  EXPECT_EQ(copy->URL(), "http://x.org/");
  EXPECT_EQ(copy->Description(), u"cover");

  // An empty picture clears the frame.
  frame->Assign(TID3Picture());
  EXPECT_TRUE(frame->IsEmpty());
  EXPECT_EQ(frame->MIMEType(), "");
  EXPECT_EQ(frame->PictureType(), ptOther);
}

TEST(PictureFrame, FindByTypeAndClassRules) {
  TagFile f(Tag(3, Concat({Frame(3, "APIC", apic(0, "image/png", 4, {0}, kPngStart)),
                           Frame(3, "APIC", apic(0, "image/png", 3, {0}, kPngStart))})));
  TID3PictureFrame* front = TID3PictureFrame::Find(&f.tag, ptCoverFront);
  EXPECT_EQ(front, f.tag.Frames()[1]);
  EXPECT_EQ(TID3PictureFrame::FindOrCreate(&f.tag, ptCoverFront), front);
  EXPECT_EQ(TID3PictureFrame::Find(&f.tag, ptMedia), nullptr);
  TID3PictureFrame* media = TID3PictureFrame::FindOrCreate(&f.tag, ptMedia);
  EXPECT_EQ(media->PictureType(), ptMedia);
  EXPECT_EQ(f.tag.FrameCount(), 3);
  EXPECT_TRUE(media->InheritsFrom(TID3FrameClass::fcBinary));
  EXPECT_TRUE(media->InheritsFrom(TID3FrameClass::fcPicture));
  EXPECT_FALSE(media->InheritsFrom(TID3FrameClass::fcGeneralObj));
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
  EXPECT_TRUE(media->IsEmpty());
  media->SetMIMEType("image/png");
  EXPECT_FALSE(media->IsEmpty());
  media->SetDescription(u"\u00E9");
  EXPECT_FALSE(media->NeedsUnicode());
  media->SetDescription(U(kShalom));
  EXPECT_TRUE(media->NeedsUnicode());
}
