#include "tag_dump.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "tags/atomic_file.h"
#include "tags/binary_frames.h"
#include "tags/commerce_frames.h"
#include "tags/content_frames.h"
#include "tags/controller.h"
#include "tags/counter_frames.h"
#include "tags/file_reader.h"
#include "tags/id3_error.h"
#include "tags/list_frames.h"
#include "tags/object_frames.h"
#include "tags/picture_frame.h"
#include "tags/synced_lyrics_frame.h"
#include "tags/text_codec.h"
#include "tags/text_frames.h"
#include "tags/user_url_frames.h"

using json = nlohmann::ordered_json;
using namespace varlo::tags;

namespace varlo::tools {

namespace {

// Single-byte fields (URLs, MIME types) are text of the code page too.
std::string ansi(const std::string& s) { return ToUtf8(AnsiToUnicode(s)); }

std::string dateText(TDateTime d) {
  int y = 0, m = 0, day = 0;
  DecodeDate(d, y, m, day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
  return buf;
}

}  // namespace

json DescribeFrame(TID3Frame* f, TID3Version version) {
  json j;
  std::string id = f->FrameIDTextFor(version);
  j["id"] = ansi(id);
  if (auto* l = dynamic_cast<TID3SimpleListFrame*>(f)) {
    j["class"] = "list";
    json items = json::array();
    for (int i = 0; i < l->List().Count(); ++i) items.push_back(ToUtf8(l->List().Strings(i)));
    j["items"] = items;
  } else if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) {
    j["class"] = "text";
    j["text"] = ToUtf8(t->Text());
    if (const auto values = t->Values(); values.size() > 1) {
      json all = json::array();
      for (const std::u16string& value : values) all.push_back(ToUtf8(value));
      j["values"] = all;
    }
  } else if (auto* d = dynamic_cast<TID3DoubleListFrame*>(f)) {
    j["class"] = "pairs";
    json pairs = json::array();
    for (int i = 0; i < d->List().Count(); ++i)
      pairs.push_back({ToUtf8(d->Names(i)), ToUtf8(d->Values(i))});
    j["pairs"] = pairs;
  } else if (auto* u = dynamic_cast<TID3UserFrame*>(f)) {
    j["class"] = "user_text";
    j["description"] = ToUtf8(u->Description());
    j["value"] = ToUtf8(u->Value());
    if (const auto values = u->Values(); values.size() > 1) {
      json all = json::array();
      for (const std::u16string& value : values) all.push_back(ToUtf8(value));
      j["values"] = all;
    }
  } else if (auto* w = dynamic_cast<TID3URLFrame*>(f)) {
    j["class"] = "url";
    j["url"] = ansi(w->URL());
  } else if (auto* wu = dynamic_cast<TID3URLUserFrame*>(f)) {
    j["class"] = "user_url";
    j["description"] = ToUtf8(wu->Description());
    j["url"] = ansi(wu->URL());
  } else if (auto* c = dynamic_cast<TID3ContentFrame*>(f)) {
    j["class"] = "content";
    j["language"] = ansi(c->Language());
    j["description"] = ToUtf8(c->Description());
    j["text"] = ToUtf8(c->Text());
  } else if (auto* sl = dynamic_cast<TID3SyncedLyricsFrame*>(f)) {
    j["class"] = "synced_lyrics";
    j["language"] = ansi(sl->Language());
    j["description"] = ToUtf8(sl->Description());
    j["content_type"] = static_cast<int>(sl->ContentType());
    j["timestamp_format"] = static_cast<int>(sl->TimestampFormat());
    json lines = json::array();
    for (const TID3SyncedText& l : sl->Lines()) lines.push_back({l.Time, ToUtf8(l.Text)});
    j["lines"] = lines;
  } else if (auto* p = dynamic_cast<TID3PictureFrame*>(f)) {
    j["class"] = "picture";
    j["mime"] = ansi(p->IsLink() ? std::string("-->") : p->MIMEType());
    j["picture_type"] = static_cast<int>(p->PictureType());
    j["description"] = ToUtf8(p->Description());
    j["data_size"] = p->DataSize();
    if (p->IsLink()) j["url"] = ansi(p->URL());
  } else if (auto* g = dynamic_cast<TID3GeneralObjFrame*>(f)) {
    j["class"] = "general_object";
    j["mime"] = ansi(g->MIMEType());
    j["filename"] = ToUtf8(g->FileName());
    j["description"] = ToUtf8(g->ContentDescription());
    j["data_size"] = g->DataSize();
  } else if (auto* a = dynamic_cast<TID3AudioEncryptionFrame*>(f)) {
    j["class"] = "audio_encryption";
    j["owner"] = ansi(a->OwnerID());
    j["preview_start"] = a->PreviewStart();
    j["preview_length"] = a->PreviewLength();
    j["data_size"] = a->DataSize();
  } else if (auto* pc = dynamic_cast<TID3PlayCounterFrame*>(f); pc && f->FrameID() == fiPodcast) {
    // Its presence is what counts; iTunes writes four zero bytes.
    j["class"] = "flag";
    j["value"] = pc->Counter();
  } else if (auto* pc = dynamic_cast<TID3PlayCounterFrame*>(f)) {
    j["class"] = "counter";
    j["counter"] = pc->Counter();
  } else if (auto* pm = dynamic_cast<TID3PopularimeterFrame*>(f)) {
    j["class"] = "popularimeter";
    j["email"] = ansi(pm->EMailAddress());
    j["rating"] = pm->Rating();
    j["counter"] = pm->Counter();
  } else if (auto* o = dynamic_cast<TID3OwnershipFrame*>(f)) {
    j["class"] = "ownership";
    j["price"] = ansi(o->PricePayed());
    j["date"] = o->DateOfPurch() == 0 ? json(nullptr) : json(dateText(o->DateOfPurch()));
    j["seller"] = ToUtf8(o->Seller());
  } else if (auto* tu = dynamic_cast<TID3TermsOfUseFrame*>(f)) {
    j["class"] = "terms_of_use";
    j["language"] = ansi(tu->Language());
    j["text"] = ToUtf8(tu->Text());
  } else if (auto* b = dynamic_cast<TID3BinaryFrame*>(f)) {
    j["class"] = f->FrameClass() == TID3FrameClass::fcSkip ? "skip" : "binary";
    j["data_size"] = b->DataSize();
  }
  return j;
}

namespace {

bool hasID3v1(TStream& file) {
  if (file.Size() < 128) return false;
  char b[3] = {};
  file.SetPosition(file.Size() - 128);
  return file.Read(b, 3) == 3 && std::memcmp(b, "TAG", 3) == 0;
}

bool isUtf8(const std::string& text) {
  try {
    (void)json(text).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EscapeFileName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '%') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

bool UnescapeFileName(const std::string& escaped, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '%') {
      name += escaped[i];
      continue;
    }
    const int high = i + 2 < escaped.size() ? hexValue(escaped[i + 1]) : -1;
    const int low = i + 2 < escaped.size() ? hexValue(escaped[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

json DumpFile(const std::string& path) {
  json j;
  j["file"] = path;
  if (!isUtf8(path)) j["file_bytes"] = EscapeFileName(path);
  j["version"] = nullptr;
  j["tag_size"] = 0;
  j["has_id3v1"] = false;
  j["frames"] = json::array();
  TID3Controller tag;
  // Nothing in a dump may add frames or change the file.
  tag.SetFileName(path);
  // One descriptor serves the tag, the audio information and the checks below.
  std::unique_ptr<TFileReader> file;
  try {
    // As every reader does: a file that a cut-short change tore is put back first.
    RepairInterruptedRewrites(path);
    file = std::make_unique<TFileReader>(path);
    tag.Open(*file);
  } catch (const EID3Error& e) {
    j["error"] = e.what();
  }
  TID3Header& h = tag.Header();
  if (file) {
    j["has_id3v1"] = hasID3v1(*file);
    if (h.HasTag() && tag.TagInChunk()) {
      j["tag_size"] = std::int64_t{h.Size()} + 10;
    } else if (h.HasTag() && tag.AppendedTag().found) {
      j["tag_size"] = tag.AppendedTag().size;
    } else if (h.HasTag()) {
      file->SetPosition(0);
      j["tag_size"] = std::min(MeasureExistingTag(*file), file->Size());
    }
  }
  if (h.HasTag()) j["version"] = "2." + std::to_string(h.MajorVersion());
  const TID3Version v = h.Version() == ive2_2 ? ive2_2 : h.Version() == ive2_3 ? ive2_3 : ive2_4;
  for (int i = 0; i < tag.FrameCount(); ++i)
    j["frames"].push_back(DescribeFrame(tag.Frames()[i], v));
  if (!h.HasTag() || !tag.AppendedTag().found) return j;
  // Said beside the size, which then counts the footer too.
  json placed;
  for (auto& [key, value] : j.items()) {
    placed[key] = std::move(value);
    if (key == "tag_size") placed["tag_at_end"] = true;
  }
  return placed;
}

}  // namespace varlo::tools
