/*
 * Turns an ID3v2 tag into JSON. describeFrame walks one frame by the class it reports and hands
 * each field to a sink. The sink is either JsonFields, which fills an nlohmann ordered_json for
 * DescribeFrame, or TextFields, which writes keys and values straight into a TJsonText. WriteDump
 * opens the file read-only through one reader, measures and reads the tag, checks for an ID3v1
 * trailer and writes one object with the file name, version, size and the frames in tag order. A
 * read error does not stop the dump: its message becomes a trailing "error" field and fills the
 * caller's error string, and the %XX coding of EscapeFileName and UnescapeFileName keeps any file
 * name's bytes in printable ASCII.
 */
#include "tag_dump.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "json_text.h"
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

// Single-byte fields (URLs, MIME types) are text of the code page too; every
// code page has ASCII as it is.
std::string ansi(const std::string& s) {
  // The conversion runs only when some byte is 0x80 or above; all-ASCII text, including the empty
  // string, comes back unchanged.
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return ToUtf8(AnsiToUnicode(s));
  return s;
}

// Formats the calendar part of a TDateTime as zero-padded YYYY-MM-DD and drops the time of day; 16
// bytes hold the ten characters and the terminator for four-digit years.
std::string dateText(TDateTime d) {
  int y = 0, m = 0, day = 0;
  DecodeDate(d, y, m, day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
  return buf;
}

}  // namespace

namespace {

using Strings = std::vector<std::string>;

// UTF-16 to UTF-8, named utf8 so the overload below can take a frame's whole value list the same
// way.
std::string utf8(const std::u16string& s) { return ToUtf8(s); }

// Converts each value in order; an empty list gives an empty list.
Strings utf8(const std::vector<std::u16string>& values) {
  Strings out;
  out.reserve(values.size());
  for (const std::u16string& v : values) out.push_back(ToUtf8(v));
  return out;
}

// A frame's fields go to a JSON document (for the commands that compare
// frames) or straight into the text of a dump.
class JsonFields {
 public:
  // Holds only a reference, so j must outlive the sink. Each method sets one key of j, so a key
  // written twice keeps its last value. Pairs and Lines write each entry as a two-element array,
  // the same shape TextFields streams.
  explicit JsonFields(json& j) : j_(j) {}
  void Text(const char* key, std::string value) { j_[key] = std::move(value); }
  void Number(const char* key, std::int64_t value) { j_[key] = value; }
  void Null(const char* key) { j_[key] = nullptr; }
  void Texts(const char* key, const Strings& values) { j_[key] = values; }
  void Pairs(const char* key, const std::vector<std::pair<std::string, std::string>>& pairs) {
    json all = json::array();
    for (const auto& [name, value] : pairs) all.push_back({name, value});
    j_[key] = std::move(all);
  }
  void Lines(const char* key, const std::vector<std::pair<std::int64_t, std::string>>& lines) {
    json all = json::array();
    for (const auto& [time, text] : lines) all.push_back({time, text});
    j_[key] = std::move(all);
  }

 private:
  json& j_;
};

// Streaming counterpart of JsonFields with the same method names, so describeFrame can be
// instantiated for either. Each call writes its key and then its value at the writer's current
// position, so the caller must open an object before and close it after, as WriteDump does around
// each frame.
class TextFields {
 public:
  explicit TextFields(TJsonText& out) : out_(out) {}
  void Text(const char* key, const std::string& value) {
    out_.Key(key);
    out_.String(value);
  }
  void Number(const char* key, std::int64_t value) {
    out_.Key(key);
    out_.Int(value);
  }
  void Null(const char* key) {
    out_.Key(key);
    out_.Null();
  }
  void Texts(const char* key, const Strings& values) {
    out_.Key(key);
    out_.BeginArray();
    for (const std::string& v : values) out_.String(v);
    out_.EndArray();
  }
  void Pairs(const char* key, const std::vector<std::pair<std::string, std::string>>& pairs) {
    out_.Key(key);
    out_.BeginArray();
    for (const auto& [name, value] : pairs) {
      out_.BeginArray();
      out_.String(name);
      out_.String(value);
      out_.EndArray();
    }
    out_.EndArray();
  }
  void Lines(const char* key, const std::vector<std::pair<std::int64_t, std::string>>& lines) {
    out_.Key(key);
    out_.BeginArray();
    for (const auto& [time, text] : lines) {
      out_.BeginArray();
      out_.Int(time);
      out_.String(text);
      out_.EndArray();
    }
    out_.EndArray();
  }

 private:
  TJsonText& out_;
};

// Always emits "id", the frame's id text in the given version. Once the reported class's cast
// succeeds, it then emits "class" and that class's fields. When the cast fails, or the class is
// fcNone, only "id" is written. Fields is any sink with Text, Number, Null, Texts, Pairs and
// Lines.
template <typename Fields>
void describeFrame(TID3Frame* f, TID3Version version, Fields& j) {
  using C = TID3FrameClass;
  j.Text("id", ansi(f->FrameIDTextFor(version)));
  // Each class reports itself: one cast, not a try of every class in turn.
  switch (f->FrameClass()) {
    case C::fcSimpleList:
      if (auto* l = dynamic_cast<TID3SimpleListFrame*>(f)) {
        j.Text("class", "list");
        Strings items;
        for (int i = 0; i < l->List().Count(); ++i) items.push_back(ToUtf8(l->List().Strings(i)));
        j.Texts("items", items);
      }
      break;
    case C::fcText:
    case C::fcNumber:
    case C::fcTimestamp:
      if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) {
        j.Text("class", "text");
        j.Text("text", utf8(t->Text()));
        // "values" is added only when the frame holds more than one value; a single value is
        // already in "text".
        if (const auto values = t->Values(); values.size() > 1) j.Texts("values", utf8(values));
      }
      break;
    case C::fcDoubleList:
      if (auto* d = dynamic_cast<TID3DoubleListFrame*>(f)) {
        j.Text("class", "pairs");
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int i = 0; i < d->List().Count(); ++i)
          pairs.emplace_back(ToUtf8(d->Names(i)), ToUtf8(d->Values(i)));
        j.Pairs("pairs", pairs);
      }
      break;
    case C::fcUser:
      if (auto* u = dynamic_cast<TID3UserFrame*>(f)) {
        j.Text("class", "user_text");
        j.Text("description", utf8(u->Description()));
        j.Text("value", utf8(u->Value()));
        if (const auto values = u->Values(); values.size() > 1) j.Texts("values", utf8(values));
      }
      break;
    case C::fcURL:
      if (auto* w = dynamic_cast<TID3URLFrame*>(f)) {
        j.Text("class", "url");
        j.Text("url", ansi(w->URL()));
      }
      break;
    case C::fcURLUser:
      if (auto* wu = dynamic_cast<TID3URLUserFrame*>(f)) {
        j.Text("class", "user_url");
        j.Text("description", utf8(wu->Description()));
        j.Text("url", ansi(wu->URL()));
      }
      break;
    case C::fcContent:
      if (auto* c = dynamic_cast<TID3ContentFrame*>(f)) {
        j.Text("class", "content");
        j.Text("language", ansi(c->Language()));
        j.Text("description", utf8(c->Description()));
        j.Text("text", utf8(c->Text()));
      }
      break;
    case C::fcSyncedLyrics:
      if (auto* sl = dynamic_cast<TID3SyncedLyricsFrame*>(f)) {
        j.Text("class", "synced_lyrics");
        j.Text("language", ansi(sl->Language()));
        j.Text("description", utf8(sl->Description()));
        j.Number("content_type", static_cast<int>(sl->ContentType()));
        j.Number("timestamp_format", static_cast<int>(sl->TimestampFormat()));
        std::vector<std::pair<std::int64_t, std::string>> lines;
        for (const TID3SyncedText& l : sl->Lines()) lines.emplace_back(l.Time, ToUtf8(l.Text));
        j.Lines("lines", lines);
      }
      break;
    case C::fcPicture:
      if (auto* p = dynamic_cast<TID3PictureFrame*>(f)) {
        j.Text("class", "picture");
        // A linked picture reports "-->" as its mime and adds the link under "url"; picture_type,
        // description and data_size are written either way.
        j.Text("mime", ansi(p->IsLink() ? std::string("-->") : p->MIMEType()));
        j.Number("picture_type", static_cast<int>(p->PictureType()));
        j.Text("description", utf8(p->Description()));
        j.Number("data_size", p->DataSize());
        if (p->IsLink()) j.Text("url", ansi(p->URL()));
      }
      break;
    case C::fcGeneralObj:
      if (auto* g = dynamic_cast<TID3GeneralObjFrame*>(f)) {
        j.Text("class", "general_object");
        j.Text("mime", ansi(g->MIMEType()));
        j.Text("filename", utf8(g->FileName()));
        j.Text("description", utf8(g->ContentDescription()));
        j.Number("data_size", g->DataSize());
      }
      break;
    case C::fcAudioEncryption:
      if (auto* a = dynamic_cast<TID3AudioEncryptionFrame*>(f)) {
        j.Text("class", "audio_encryption");
        j.Text("owner", ansi(a->OwnerID()));
        j.Number("preview_start", a->PreviewStart());
        j.Number("preview_length", a->PreviewLength());
        j.Number("data_size", a->DataSize());
      }
      break;
    case C::fcPlayCounter:
      if (auto* pc = dynamic_cast<TID3PlayCounterFrame*>(f)) {
        // A podcast's flag: its presence is what counts; iTunes writes four zero bytes.
        const bool flag = f->FrameID() == fiPodcast;
        j.Text("class", flag ? "flag" : "counter");
        // For the podcast id the number goes under "value" with class "flag"; every other play
        // counter uses "counter".
        j.Number(flag ? "value" : "counter", pc->Counter());
      }
      break;
    case C::fcPopularimeter:
      if (auto* pm = dynamic_cast<TID3PopularimeterFrame*>(f)) {
        j.Text("class", "popularimeter");
        j.Text("email", ansi(pm->EMailAddress()));
        j.Number("rating", pm->Rating());
        j.Number("counter", pm->Counter());
      }
      break;
    case C::fcOwnership:
      if (auto* o = dynamic_cast<TID3OwnershipFrame*>(f)) {
        j.Text("class", "ownership");
        j.Text("price", ansi(o->PricePayed()));
        // A zero TDateTime means no purchase date and is written as null instead of a formatted
        // date.
        if (o->DateOfPurch() == 0)
          j.Null("date");
        else
          j.Text("date", dateText(o->DateOfPurch()));
        j.Text("seller", utf8(o->Seller()));
      }
      break;
    case C::fcTermsOfUse:
      if (auto* tu = dynamic_cast<TID3TermsOfUseFrame*>(f)) {
        j.Text("class", "terms_of_use");
        j.Text("language", ansi(tu->Language()));
        j.Text("text", utf8(tu->Text()));
      }
      break;
    case C::fcBinary:
    case C::fcSkip:
      if (auto* b = dynamic_cast<TID3BinaryFrame*>(f)) {
        // fcBinary and fcSkip share the TID3BinaryFrame cast and differ only in the class name
        // written.
        j.Text("class", f->FrameClass() == C::fcSkip ? "skip" : "binary");
        j.Number("data_size", b->DataSize());
      }
      break;
    case C::fcNone:
      break;
  }
}

}  // namespace

// Returns the frame as an ordered JSON object, with keys in the order describeFrame writes them.
json DescribeFrame(TID3Frame* f, TID3Version version) {
  json j;
  JsonFields fields(j);
  describeFrame(f, version, fields);
  return j;
}

namespace {

// An ID3v1 tag is the file's last 128 bytes starting with "TAG", so a file shorter than that has
// none. This moves the stream's position, so WriteDump runs it after the tag has been read.
bool hasID3v1(TStream& file) {
  if (file.Size() < 128) return false;
  char b[3] = {};
  file.SetPosition(file.Size() - 128);
  return file.Read(b, 3) == 3 && std::memcmp(b, "TAG", 3) == 0;
}

// Value of one hex digit in either case, or -1 for any other character.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Example: the name "a%b" followed by the byte 0xE9 becomes "a%25b%E9". Control bytes, DEL and
// every byte from 0x80 up are coded the same way, always with uppercase digits.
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

// Decodes %XX with digits of either case and copies every other character. name is cleared first,
// so on false it holds only what came before the bad escape.
bool UnescapeFileName(const std::string& escaped, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '%') {
      name += escaped[i];
      continue;
    }
    // Both digits must lie inside the string. For "%4" at the end, i + 2 equals the size, both
    // values are -1 and decoding fails.
    const int high = i + 2 < escaped.size() ? hexValue(escaped[i + 1]) : -1;
    const int low = i + 2 < escaped.size() ? hexValue(escaped[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    name += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own increment then moves past the second.
    i += 2;
  }
  return true;
}

// Any EID3Error from repair, opening or reading is kept in failure, and the dump carries on with
// whatever the controller holds. Other exceptions leave the function. On success or on such an
// error, out gets one indented object.
void WriteDump(const std::string& path, std::string& out, std::string* error) {
  TID3Controller tag;
  // Nothing in a dump may add frames or change the file.
  tag.SetFileName(path);
  // A dump shows the tag, not the audio.
  tag.SetReadOnly(true);
  tag.SetReadAudioInfo(false);
  // One descriptor serves the tag and the checks below.
  std::unique_ptr<TFileReader> file;
  std::string failure;
  // The size the tag's header gives, read first, while the file's first
  // bytes are at hand for the tag's own reading too.
  std::int64_t headerSize = 0;
  try {
    // As every reader does: a file that a cut-short change tore is put back first.
    RepairInterruptedRewrites(path);
    file = std::make_unique<TFileReader>(path);
    // Capped at the file's length, so a header that claims more bytes than the file has reports
    // the file's size.
    headerSize = std::min(MeasureExistingTag(*file), file->Size());
    // Rewinds to the start before the tag reads from the reader, since the measurement may have
    // moved the position.
    file->SetPosition(0);
    tag.Open(*file);
  } catch (const EID3Error& e) {
    failure = e.what();
  }
  TID3Header& h = tag.Header();
  std::int64_t tagSize = 0;
  bool v1 = false;
  // No reader means the file could not be opened, so tag_size stays 0 and has_id3v1 false.
  if (file) {
    v1 = hasID3v1(*file);
    // A tag in a chunk adds the 10-byte ID3v2 header to the size its header gives. A tag at the
    // end uses the size found there, and any other tag uses the measured size. Without a tag the
    // size stays 0.
    if (h.HasTag() && tag.TagInChunk())
      tagSize = std::int64_t{h.Size()} + 10;
    else if (h.HasTag() && tag.AppendedTag().found)
      tagSize = tag.AppendedTag().size;
    else if (h.HasTag())
      tagSize = headerSize;
  }
  // The 1 indents the object one step, as an element of the dump's array.
  TJsonText j(out, 1);
  TextFields fields(j);
  j.BeginObject();
  fields.Text("file", path);
  // Only a name that is not UTF-8 gets the escaped byte copy, which apply prefers when it is
  // present.
  if (!IsUtf8Text(path)) fields.Text("file_bytes", EscapeFileName(path));
  if (h.HasTag())
    fields.Text("version", "2." + std::to_string(h.MajorVersion()));
  else
    fields.Null("version");
  fields.Number("tag_size", tagSize);
  // Said beside the size, which then counts the footer too.
  if (h.HasTag() && tag.AppendedTag().found) {
    j.Key("tag_at_end");
    j.Bool(true);
  }
  j.Key("has_id3v1");
  j.Bool(v1);
  j.Key("frames");
  j.BeginArray();
  // Frame ids are written in 2.2 or 2.3 form when the header says so; any other version, and no
  // tag at all, use the 2.4 ids.
  const TID3Version v = h.Version() == ive2_2 ? ive2_2 : h.Version() == ive2_3 ? ive2_3 : ive2_4;
  for (int i = 0; i < tag.FrameCount(); ++i) {
    j.BeginObject();
    describeFrame(tag.Frames()[i], v, fields);
    j.EndObject();
  }
  j.EndArray();
  // The error comes after the frames, so a partly read tag still shows what was read.
  if (!failure.empty()) fields.Text("error", failure);
  j.EndObject();
  // error may be null; otherwise it receives an empty string when reading succeeded.
  if (error) *error = failure;
}

}  // namespace varlo::tools
