// TagLib's side of the dump benchmark: every ID3v2 frame of each file with its
// fields, as JSON in the shape `varlo-tag dump` prints, through TagLib's own frame
// classes, as a program built on TagLib would write it.
//   taglib-dump FILE...
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/generalencapsulatedobjectframe.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/privateframe.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unknownframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include <cstdio>
#include <string>

namespace {

// Buffer that collects the whole JSON text; main writes it to stdout once it reaches 65,536 bytes
// and again at the end.
std::string out;

void quoted(const std::string& s) {
  out += '"';
  // Reading each byte as unsigned keeps bytes of 0x80 and above out of the control-character
  // branch.
  for (const unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          out += b;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// TagLib strings are turned into UTF-8 first (the true argument), then escaped as bytes.
void quoted(const TagLib::String& s) { quoted(s.to8Bit(true)); }

// Writes one member of a frame object at six spaces of indent; last drops the trailing comma, so
// callers pass true only for the object's final member.
void field(const char* name, const TagLib::String& value, bool last = false) {
  out += "      \"";
  out += name;
  out += "\": ";
  quoted(value);
  out += last ? "\n" : ",\n";
}

void number(const char* name, long long value, bool last = false) {
  out += "      \"";
  out += name;
  out += "\": " + std::to_string(value) + (last ? "\n" : ",\n");
}

// Ends without a comma, so it can only be the last member; describe calls it only after a text
// field marked not last.
void strings(const char* name, const TagLib::StringList& list) {
  out += "      \"";
  out += name;
  out += "\": [";
  bool first = true;
  for (const TagLib::String& s : list) {
    out += first ? "\n        " : ",\n        ";
    quoted(s);
    first = false;
  }
  out += "\n      ]\n";
}

// Tries the frame classes in order with dynamic_cast. UserTextIdentificationFrame and
// UserUrlLinkFrame derive from TextIdentificationFrame and UrlLinkFrame in TagLib, so they must be
// tested before their bases or they would print as plain text or url frames.
void describe(TagLib::ID3v2::Frame* f) {
  using namespace TagLib::ID3v2;
  out += "    {\n      \"id\": ";
  // A frame ID is a ByteVector with no terminating zero, so the string is built from its data and
  // size.
  quoted(std::string(f->frameID().data(), f->frameID().size()));
  out += ",\n";
  if (auto* u = dynamic_cast<UserTextIdentificationFrame*>(f)) {
    out += "      \"class\": \"user_text\",\n";
    field("description", u->description());
    const TagLib::StringList values = u->fieldList();
    // The description comes from description(), and index 1 of the field list is printed as the
    // value; the empty string is printed when the list has no second entry.
    field("value", values.size() > 1 ? values[1] : TagLib::String(), true);
  } else if (auto* t = dynamic_cast<TextIdentificationFrame*>(f)) {
    out += "      \"class\": \"text\",\n";
    // When the frame holds several strings, text is not the last member, and the full list follows
    // as values.
    field("text", t->toString(), t->fieldList().size() <= 1);
    if (t->fieldList().size() > 1) strings("values", t->fieldList());
  } else if (auto* c = dynamic_cast<CommentsFrame*>(f)) {
    out += "      \"class\": \"content\",\n";
    // The language is a ByteVector code, converted to a string to pass through the same escaping.
    field("language", TagLib::String(c->language()));
    field("description", c->description());
    field("text", c->text(), true);
  } else if (auto* l = dynamic_cast<UnsynchronizedLyricsFrame*>(f)) {
    out += "      \"class\": \"content\",\n";
    field("language", TagLib::String(l->language()));
    field("description", l->description());
    field("text", l->text(), true);
  } else if (auto* s = dynamic_cast<SynchronizedLyricsFrame*>(f)) {
    out += "      \"class\": \"synced_lyrics\",\n";
    field("language", TagLib::String(s->language()));
    field("description", s->description());
    number("content_type", s->type());
    number("timestamp_format", s->timestampFormat());
    out += "      \"lines\": [";
    bool first = true;
    // Each timed line is printed as a two-element array of its time and its text.
    for (const auto& line : s->synchedText()) {
      out += first ? "\n        [" : ",\n        [";
      out += std::to_string(line.time) + ", ";
      quoted(line.text);
      out += "]";
      first = false;
    }
    out += "\n      ]\n";
  } else if (auto* p = dynamic_cast<AttachedPictureFrame*>(f)) {
    out += "      \"class\": \"picture\",\n";
    field("mime", p->mimeType());
    number("picture_type", p->type());
    field("description", p->description());
    // Only the size of the picture bytes is printed, never the bytes.
    number("data_size", p->picture().size(), true);
  } else if (auto* g = dynamic_cast<GeneralEncapsulatedObjectFrame*>(f)) {
    out += "      \"class\": \"general_object\",\n";
    field("mime", g->mimeType());
    field("filename", g->fileName());
    field("description", g->description());
    number("data_size", g->object().size(), true);
  } else if (auto* uu = dynamic_cast<UserUrlLinkFrame*>(f)) {
    out += "      \"class\": \"user_url\",\n";
    field("description", uu->description());
    field("url", uu->url(), true);
  } else if (auto* w = dynamic_cast<UrlLinkFrame*>(f)) {
    out += "      \"class\": \"url\",\n";
    field("url", w->url(), true);
  } else if (auto* pm = dynamic_cast<PopularimeterFrame*>(f)) {
    out += "      \"class\": \"popularimeter\",\n";
    field("email", pm->email());
    number("rating", pm->rating());
    number("counter", pm->counter(), true);
  } else if (auto* pr = dynamic_cast<PrivateFrame*>(f)) {
    out += "      \"class\": \"binary\",\n";
    number("data_size", pr->data().size(), true);
  } else {
    out += "      \"class\": \"binary\",\n";
    // Any other frame, unknown ones included, reports the size that TagLib gives for the frame.
    number("data_size", f->size(), true);
  }
  out += "    }";
}

}  // namespace

int main(int argc, char** argv) {
  out = "[\n";
  for (int i = 1; i < argc; ++i) {
    // false skips reading the audio properties; only the tags are needed.
    TagLib::MPEG::File file(argv[i], false);
    out += i > 1 ? ",\n  {\n    \"file\": " : "  {\n    \"file\": ";
    quoted(std::string(argv[i]));
    // With no valid file there is no tag to read, and the later steps treat a null tag as no ID3v2
    // tag.
    TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag() : nullptr;
    out += ",\n    \"version\": ";
    // An empty tag prints a null version, yet its tag_size is still taken from the header below.
    if (tag && !tag->isEmpty())
      out += "\"2." + std::to_string(tag->header()->majorVersion()) + "\"";
    else
      out += "null";
    out += ",\n    \"tag_size\": " + std::to_string(tag ? tag->header()->completeTagSize() : 0);
    out += ",\n    \"has_id3v1\": ";
    out += file.isValid() && file.hasID3v1Tag() ? "true" : "false";
    out += ",\n    \"frames\": [";
    bool first = true;
    if (tag) {
      for (TagLib::ID3v2::Frame* f : tag->frameList()) {
        out += first ? "\n" : ",\n";
        describe(f);
        first = false;
      }
    }
    // A file with no frames closes its array as [] on the same line.
    out += first ? "]\n  }" : "\n    ]\n  }";
    // Writing only between files means each flush ends after a whole file object, and the buffer
    // stays near 64 KiB however many files are given.
    if (out.size() >= (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  // Closes the outer array after the last file; with no arguments the output is an empty array.
  out += "\n]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
