/*
 * Implements three varlo-tag commands over TID3Controller: set writes named common fields and
 * frames, get prints them, and apply makes tags match a JSON document shaped like WriteDump's
 * output. get prints its fields as labelled lines, as a bare value or as JSON. Each command parses
 * all its arguments first and returns a usage error before touching any file. It then handles each
 * file in its own try block, so one failure is reported and the other files still run. apply
 * reuses DescribeFrame: a file's frame is rewritten only when its description differs from the
 * JSON entry, and applyFrame sets fields by frame class. Changes reach a file only through
 * commitTag, after all of that file's edits.
 */
#include "tag_edit.h"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "command_line.h"
#include "common_frames.h"
#include "tag_dump.h"
#include "tags/bounded_read.h"
#include "tags/content_frames.h"
#include "tags/counter_frames.h"
#include "tags/id3_error.h"
#include "tags/list_frames.h"
#include "tags/picture_frame.h"
#include "tags/synced_lyrics_frame.h"
#include "tags/text_codec.h"
#include "tags/text_frames.h"
#include "tags/user_url_frames.h"

using json = nlohmann::ordered_json;
using namespace varlo::tags;

namespace varlo::tools {

const char* const kSetHelp = R"(Usage: varlo-tag set OPTION... FILE...

Set common frames of the ID3v2 tag of each file. Only the frames named change;
every other frame, the audio and the ID3v1 tag stay byte for byte. A file
without a tag gets a version 2.4 tag; a tag keeps its version.

Options (an empty VALUE removes the frame):
  --title VALUE         TIT2
  --artist VALUE        TPE1
  --album VALUE         TALB
  --year VALUE          TDRC in 2.4 tags, TYER before: YYYY, or YYYY-MM-DD in 2.4
  --track VALUE         TRCK, such as 3 or 3/12
  --genre VALUE         TCON
  --comment VALUE       the first COMM (language "eng" when new)
  --lyrics FILE         the first USLT, from a UTF-8 text file ("-": standard input)
  --picture FILE        the front cover (APIC type 3) from a JPEG, PNG or GIF file
  --frame ID=VALUE      set the text or link of any frame that holds one: TPE2,
                        TCMP (1 for a compilation), GRP1, MVNM, MVIN, TSOP, WFED,
                        ...; PCST=1 marks a podcast; may be given more than once
  --remove-frame ID     remove every frame with this identifier (TXXX, PRIV, ...);
                        may be given more than once
  --help                show this text

Text that is not ASCII is stored as Unicode: UTF-8 in version 2.4 tags, UTF-16 in
2.3 and 2.2.

Exit status: 0 when every file was changed; 1 when some file failed (each named on
standard error with the reason, and left as it was); 2 when the command line is wrong.
)";

const char* const kGetHelp = R"(Usage: varlo-tag get [OPTION]... FILE...

Print common frames of the ID3v2 tag of each file: title, artist, album, year,
track, genre, comment, lyrics and picture (the front cover's type and size).

Options:
  --title, --artist, --album, --year, --track, --genre, --comment, --lyrics
                        print only these fields, in this order; with one field and
                        one file the bare value is printed
  --picture OUT         write the front cover's bytes to the file OUT
  --json                print a JSON array with one object per file (file, then
                        each field as a string, null when missing)
  --help                show this text

Otherwise each field is a line "field: value" (after a line with the file's name
when more than one file is given). 8-bit text is read in the user's code page
(see varlo-tag --help).

Exit status: 0 when every file was read; 1 when some file could not be read; 2
when the command line is wrong.
)";

const char* const kApplyHelp = R"(Usage: varlo-tag apply FILE.json

Make tags what a JSON file says. FILE.json has the shape that `varlo-tag dump`
prints: an array of objects (or one object), each with "file" and "frames". So a
user can dump, edit and apply:

  varlo-tag dump song.mp3 > tags.json
  (edit tags.json)
  varlo-tag apply tags.json

Frames are matched by id and order. A frame whose fields differ from the file's
is rewritten; a frame added to the list is created; a frame removed from the list
is removed. Every other frame stays byte for byte. Changeable: the text of text,
list and pairs frames, description and value of user_text, url and user_url,
language, description and text of content frames, every field of synced_lyrics,
counters and flags, popularimeter fields and a picture's description.
"version", "tag_size", "tag_at_end" and "has_id3v1" are ignored.
A name that is not UTF-8 is taken from "file_bytes", where dump keeps its bytes
(%XX for each byte that is not printable ASCII, and for '%').

Exit status: 0 when every file was changed; 1 when FILE.json cannot be read or
some file failed (named on standard error; it is left as it was); 2 when the
command line is wrong.
)";

namespace {

bool isHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// "--name VALUE" or "--name=VALUE".
bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, bool& missing) {
  // Returns true when args[i] is this option. The spaced form consumes the next argument and
  // advances i; when there is none, missing is set and true is still returned so the caller can
  // report it. "--name=" yields an empty value.
  const std::string& a = args[i];
  const std::string option = "--" + name;
  if (a == option) {
    if (i + 1 >= args.size()) {
      missing = true;
      return true;
    }
    value = args[++i];
    return true;
  }
  // rfind at position 0 tests for the prefix "--name=".
  if (a.rfind(option + "=", 0) == 0) {
    value = a.substr(option.size() + 1);
    return true;
  }
  return false;
}

// A file the user names, or standard input for "-", within a limit.
TBoundedRead readInput(const std::string& path, std::size_t maxBytes, std::string& out) {
  // Standard input and named files go through the same byte limit; the result's Ok and Reason tell
  // the caller whether the bytes were read within it.
  if (path == "-") return ReadBoundedStream(STDIN_FILENO, maxBytes, out);
  return ReadBoundedFile(path, maxBytes, out);
}

void openTag(TID3Controller& tag, const std::string& path) {
  tag.SetFileName(path);
  tag.Open();
}

// Every commit in this file goes through here, so set and apply always commit with
// SetKeepUnicodeEncodings on.
void commitTag(TID3Controller& tag) {
  tag.SetKeepUnicodeEncodings(true);
  tag.Commit();
}

}  // namespace

// Collects options into edit lists first, then reads the lyrics and picture inputs, then edits
// each file. An argument that matches no option and does not start with '-' is a file, and "--"
// makes every later argument a file.
int SetCommand(const std::vector<std::string>& args) {
  std::vector<std::pair<TCommonField, std::string>> edits;
  std::vector<std::pair<std::string, std::string>> frameEdits;
  std::vector<std::string> removals, files;
  std::string lyricsFile, pictureFile;
  bool lyrics = false, picture = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Arguments are checked in order, so an unknown option before --help still gives a usage
    // error.
    if (isHelp(a)) {
      std::cout << kSetHelp;
      return kExitOk;
    }
    bool missing = false, taken = false;
    std::string value;
    // The first common field whose name matches takes the argument. taken stops later fields from
    // testing index i again after takeValue may have advanced it.
    for (const TCommonFieldInfo& info : kCommonFields) {
      if (taken || !takeValue(args, i, info.Name, value, missing)) continue;
      taken = true;
      if (missing) return UsageError("set", "--" + std::string(info.Name) + " needs a value");
      // Lyrics and picture name files to read, not values, so they are kept apart from the plain
      // edits.
      if (info.Field == TCommonField::Lyrics) {
        lyrics = true, lyricsFile = value;
      } else if (info.Field == TCommonField::Picture) {
        picture = true, pictureFile = value;
      } else {
        edits.emplace_back(info.Field, value);
      }
    }
    if (taken) continue;
    if (takeValue(args, i, "remove-frame", value, missing)) {
      if (missing || value.empty()) return UsageError("set", "--remove-frame needs a frame id");
      removals.push_back(value);
    } else if (takeValue(args, i, "frame", value, missing)) {
      const std::size_t equals = value.find('=');
      // equals == 0 rejects an empty id such as "=x"; an empty value after '=' is allowed.
      if (missing || equals == std::string::npos || equals == 0)
        return UsageError("set", "--frame needs ID=VALUE");
      frameEdits.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (a == "--") {
      files.insert(files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("set", "unknown option '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return UsageError("set", "no file given");
  // At least one change must be asked for, otherwise it is a usage error.
  if (edits.empty() && frameEdits.empty() && removals.empty() && !lyrics && !picture)
    return UsageError("set", "nothing to set");

  // The lyrics and the picture are read once, before any file changes.
  std::string lyricsText, pictureBytes;
  // An empty lyrics or picture argument skips the read, leaving the lyrics text empty or sending
  // the picture to the removal branch below.
  if (lyrics && !lyricsFile.empty()) {
    const TBoundedRead read = readInput(lyricsFile, kMaxTextInputBytes, lyricsText);
    if (!read.Ok()) {
      ReportFailure(lyricsFile, "cannot read the lyrics file: " + read.Reason);
      return kExitFailed;
    }
  }
  if (picture && !pictureFile.empty()) {
    const TBoundedRead read = readInput(pictureFile, kMaxPictureInputBytes, pictureBytes);
    if (!read.Ok()) {
      ReportFailure(pictureFile, "cannot read the picture file: " + read.Reason);
      return kExitFailed;
    }
  }

  // Names that cannot be resolved to files are reported up front and make the exit status 1, but
  // do not stop the other files.
  std::vector<std::pair<std::string, std::string>> failures;
  const std::vector<std::string> targets = CollectFiles(files, false, failures);
  for (const auto& [file, reason] : failures) ReportFailure(file, reason);
  bool failed = !failures.empty();
  for (const std::string& file : targets) {
    try {
      TID3Controller tag;
      openTag(tag, file);
      // Per file the order is removals, then common fields, then --frame edits, lyrics and the
      // picture, so a removal cannot undo a value set in the same command.
      for (const std::string& id : removals) RemoveFramesNamed(tag, id);
      for (const auto& [field, value] : edits) WriteCommonField(tag, field, value);
      for (const auto& [id, value] : frameEdits) WriteFrameByID(tag, id, value);
      if (lyrics) WriteCommonField(tag, TCommonField::Lyrics, lyricsText);
      if (picture) {
        if (pictureFile.empty()) {
          // An empty picture name removes every picture frame, under the id the tag's version
          // uses.
          RemoveFramesNamed(tag, tag.ReadVersion() == ive2_2 ? "PIC" : "APIC");
        } else {
          WriteFrontCover(tag, pictureBytes);
        }
      }
      // Reached only when every edit succeeded; any exception before it skips the commit for that
      // file.
      commitTag(tag);
    } catch (const std::exception& e) {
      ReportFailure(file, e.what());
      failed = true;
    }
  }
  return failed ? kExitFailed : kExitOk;
}

// Picks the fields and the output form first. --picture OUT needs exactly one file, since every
// file would write to the same OUT.
int GetCommand(const std::vector<std::string>& args) {
  std::vector<TCommonField> fields;
  std::vector<std::string> files;
  std::string pictureOut;
  bool asJson = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (isHelp(a)) {
      std::cout << kGetHelp;
      return kExitOk;
    }
    bool missing = false;
    std::string value;
    if (takeValue(args, i, "picture", value, missing)) {
      if (missing || value.empty()) return UsageError("get", "--picture needs a file to write");
      pictureOut = value;
      continue;
    }
    bool known = false;
    for (const TCommonFieldInfo& info : kCommonFields) {
      // Field options here take no value; --picture is handled above because it names an output
      // file.
      if (info.Field != TCommonField::Picture && a == "--" + std::string(info.Name)) {
        fields.push_back(info.Field);
        known = true;
      }
    }
    if (known) continue;
    if (a == "--json") {
      asJson = true;
    } else if (a == "--") {
      files.insert(files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("get", "unknown option '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return UsageError("get", "no file given");
  if (!pictureOut.empty() && files.size() != 1)
    return UsageError("get", "--picture takes one file");
  // With only --picture, no text is printed. In every other case, no field options mean every
  // common field.
  const bool onlyPicture = fields.empty() && !pictureOut.empty() && !asJson;
  if (fields.empty() && !onlyPicture) {
    for (const TCommonFieldInfo& info : kCommonFields) fields.push_back(info.Field);
  }
  // Maps a field back to its option name for labels and JSON keys; a field not in the table gives
  // an empty name.
  const auto nameOf = [](TCommonField f) {
    for (const TCommonFieldInfo& info : kCommonFields)
      if (info.Field == f) return std::string(info.Name);
    return std::string();
  };

  std::vector<std::pair<std::string, std::string>> failures;
  const std::vector<std::string> targets = CollectFiles(files, false, failures);
  for (const auto& [file, reason] : failures) ReportFailure(file, reason);
  bool failed = !failures.empty();
  json all = json::array();
  for (const std::string& file : targets) {
    try {
      TID3Controller tag;
      openTag(tag, file);
      if (!pictureOut.empty()) {
        // The cover is written before any field is printed, so a file without one fails before its
        // fields appear.
        const std::string bytes = FrontCoverBytes(tag);
        if (bytes.empty()) throw EID3Error("the tag has no front cover");
        std::ofstream out(pictureOut, std::ios::binary | std::ios::trunc);
        out << bytes;
        // The stream is checked only after writing, so a failure to open and a failure to write
        // both give this error.
        if (!out) throw EID3Error("cannot write " + pictureOut);
      }
      if (asJson) {
        json j;
        j["file"] = file;
        for (TCommonField f : fields) {
          const std::string v = ReadCommonField(tag, f);
          // An empty reading becomes JSON null, so a missing frame and an empty one look the same.
          j[nameOf(f)] = v.empty() ? json(nullptr) : json(v);
        }
        all.push_back(std::move(j));
        continue;
      }
      if (onlyPicture) continue;
      // One field and one file print the bare value with no label.
      if (fields.size() == 1 && targets.size() == 1) {
        std::cout << ReadCommonField(tag, fields[0]) << "\n";
        continue;
      }
      if (targets.size() > 1) std::cout << file << ":\n";
      for (TCommonField f : fields)
        std::cout << (targets.size() > 1 ? "  " : "") << nameOf(f) << ": "
                  << ReadCommonField(tag, f) << "\n";
    } catch (const std::exception& e) {
      ReportFailure(file, e.what());
      failed = true;
    }
  }
  // The array is printed once after every file, indented by 2, with non-ASCII kept as UTF-8 and
  // invalid UTF-8 replaced instead of throwing.
  if (asJson) std::cout << all.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  return failed ? kExitFailed : kExitOk;
}

namespace {

// Equal whatever the order of the keys (an edited file may sort them).
bool sameJson(const json& a, const json& b) {
  // Round-trips both values through the map-backed nlohmann::json, whose objects compare by keys
  // and values whatever the insertion order. For example, {"a":1,"b":2} equals {"b":2,"a":1}.
  return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

// A missing key reads as empty text.
std::u16string text(const json& j, const char* key) {
  return FromUtf8(j.value(key, std::string()));
}
// Like text, then converted to the user's code page for single-byte fields such as URLs and
// languages.
std::string ansi(const json& j, const char* key) {
  return UnicodeToAnsi(FromUtf8(j.value(key, std::string())));
}

// Gives the frame what the JSON says; the frame is new or its JSON differs.
void applyFrame(TID3Frame* f, const json& jf, bool isNew) {
  // The JSON's class must match the class DescribeFrame gives an existing frame. A new frame skips
  // the check, since it has no fields yet.
  const std::string cls = jf.value("class", std::string());
  if (!isNew && cls != DescribeFrame(f, f->Controller()->ReadVersion()).value("class", ""))
    throw EID3Error("frame " + f->FrameName() + " is of class " +
                    DescribeFrame(f, f->Controller()->ReadVersion()).value("class", "") + ", not " +
                    cls);
  // Each branch sets the fields the JSON gives. It then calls ChooseEncodingFor with all the text
  // it just set, so the chosen encoding covers every character.
  if (auto* l = dynamic_cast<TID3SimpleListFrame*>(f)) {
    TStringList items;
    std::u16string all;
    for (const auto& item : jf.value("items", json::array())) {
      items.Add(FromUtf8(item.get<std::string>()));
      all += items.Strings(items.Count() - 1);
    }
    l->SetList(items);
    ChooseEncodingFor(f, all);
  } else if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) {
    // "values", when there, lists every value; "text" is the first.
    std::vector<std::u16string> values;
    for (const auto& value : jf.value("values", json::array()))
      values.push_back(FromUtf8(value.get<std::string>()));
    // An absent or empty "values" still gives one value, and "text" then replaces the first.
    // Example: "text" "A" with "values" ["X","Y"] sets A and Y.
    if (values.empty()) values.emplace_back();
    if (jf.contains("text")) values.front() = text(jf, "text");
    t->SetValues(values);
    // Reading the values back catches a frame that does not keep what it was given. That fails the
    // file instead of writing something else.
    if (t->Values() != values)
      throw EID3Error("frame " + f->FrameName() + " cannot hold \"" + jf.value("text", "") + "\"");
    std::u16string all;
    for (const std::u16string& value : values) all += value;
    ChooseEncodingFor(f, all);
  } else if (auto* d = dynamic_cast<TID3DoubleListFrame*>(f)) {
    TStringList list;
    std::u16string all;
    for (const auto& pair : jf.value("pairs", json::array())) {
      // Each pair must be a two-element array; it is stored in the list as name=value.
      if (!pair.is_array() || pair.size() != 2) throw EID3Error("pairs are [name, value]");
      list.Add(FromUtf8(pair[0].get<std::string>()) + u"=" + FromUtf8(pair[1].get<std::string>()));
      all += list.Strings(list.Count() - 1);
    }
    d->SetList(list);
    ChooseEncodingFor(f, all);
  } else if (auto* u = dynamic_cast<TID3UserFrame*>(f)) {
    std::vector<std::u16string> values;
    for (const auto& value : jf.value("values", json::array()))
      values.push_back(FromUtf8(value.get<std::string>()));
    if (values.empty()) values.emplace_back();
    if (jf.contains("value")) values.front() = text(jf, "value");
    u->SetDescription(text(jf, "description"));
    u->SetValues(values);
    std::u16string all = u->Description();
    for (const std::u16string& value : values) all += value;
    ChooseEncodingFor(f, all);
  } else if (auto* w = dynamic_cast<TID3URLFrame*>(f)) {
    w->SetURL(ansi(jf, "url"));
  } else if (auto* wu = dynamic_cast<TID3URLUserFrame*>(f)) {
    wu->SetDescription(text(jf, "description"));
    wu->SetURL(ansi(jf, "url"));
    ChooseEncodingFor(f, wu->Description());
  } else if (auto* c = dynamic_cast<TID3ContentFrame*>(f)) {
    const std::string language = ansi(jf, "language");
    // A language must be three bytes after conversion; anything else, including a missing one,
    // becomes "eng".
    c->SetLanguage(language.size() == 3 ? language : "eng");
    c->SetDescription(text(jf, "description"));
    c->SetText(text(jf, "text"));
    ChooseEncodingFor(f, c->Description() + c->Text());
  } else if (auto* sl = dynamic_cast<TID3SyncedLyricsFrame*>(f)) {
    const std::string language = ansi(jf, "language");
    sl->SetLanguage(language.size() == 3 ? language : "eng");
    sl->SetDescription(text(jf, "description"));
    // A missing content_type or timestamp_format falls back to 1 or 2.
    sl->SetContentType(static_cast<TID3SyncedContentType>(jf.value("content_type", 1u)));
    sl->SetTimestampFormat(static_cast<TID3TimestampFormat>(jf.value("timestamp_format", 2u)));
    std::vector<TID3SyncedText> lines;
    std::u16string all = sl->Description();
    for (const auto& line : jf.value("lines", json::array())) {
      if (!line.is_array() || line.size() != 2) throw EID3Error("lines are [time, text]");
      // Lines are [time, text] in the JSON, but the struct takes the text first.
      lines.push_back({FromUtf8(line[1].get<std::string>()), line[0].get<std::uint32_t>()});
      all += lines.back().Text;
    }
    sl->SetLines(lines);
    ChooseEncodingFor(f, all);
  } else if (auto* pc = dynamic_cast<TID3PlayCounterFrame*>(f)) {
    // A podcast flag keeps its number under "value", the key describeFrame writes for it.
    pc->SetCounter(jf.value(f->FrameID() == fiPodcast ? "value" : "counter", 0u));
  } else if (auto* pm = dynamic_cast<TID3PopularimeterFrame*>(f)) {
    pm->SetEMailAddress(ansi(jf, "email"));
    // The rating is cut to one byte, so 300 would be stored as 44.
    pm->SetRating(static_cast<std::uint8_t>(jf.value("rating", 0u)));
    pm->SetCounter(jf.value("counter", 0u));
  } else if (auto* p = dynamic_cast<TID3PictureFrame*>(f); p && !isNew) {
    json expected = DescribeFrame(f, f->Controller()->ReadVersion());
    expected["description"] = jf.value("description", std::string());
    if (!sameJson(expected, jf)) throw EID3Error("only a picture's description can be changed");
    p->SetDescription(text(jf, "description"));
    ChooseEncodingFor(f, p->Description());
  } else {
    // Any other class, and a new picture, cannot be built from JSON, and the file fails.
    throw EID3Error("a " + cls + " frame (" + jf.value("id", "") + ") cannot be " +
                    (isNew ? "made" : "changed") + " from JSON");
  }
}

// The file an entry names: "file_bytes" when there, as it keeps any name whole.
std::string entryPath(const json& entry) {
  // A "file_bytes" with a bad escape fails the entry instead of falling back to "file".
  if (entry.contains("file_bytes")) {
    std::string path;
    if (!UnescapeFileName(entry.at("file_bytes").get<std::string>(), path))
      throw EID3Error("\"file_bytes\" holds a % without two hex digits");
    return path;
  }
  return entry.at("file").get<std::string>();
}

// Matches the JSON frames to the file's frames by id and occurrence. Example: for a file with two
// COMM frames, a JSON list with three updates the first two and adds one. A JSON list with one
// COMM destroys the file's second.
void applyToFile(const json& entry) {
  const std::string path = entryPath(entry);
  const json& frames = entry.at("frames");
  if (!frames.is_array()) throw EID3Error("\"frames\" is not an array");
  TID3Controller tag;
  openTag(tag, path);
  const TID3Version v = tag.ReadVersion();
  // The file's frames by id, in tag order.
  std::map<std::string, std::vector<TID3Frame*>> byId;
  // Ids use the text of the tag's read version, the same text DescribeFrame writes.
  for (int i = 0; i < tag.FrameCount(); ++i)
    byId[tag.Frames()[i]->FrameIDTextFor(v)].push_back(tag.Frames()[i]);
  std::map<std::string, std::size_t> seen;
  bool changed = false;
  for (const json& jf : frames) {
    const std::string id = jf.at("id").get<std::string>();
    // k counts the earlier JSON frames with this id and picks the k-th file frame of that id.
    const std::size_t k = seen[id]++;
    auto it = byId.find(id);
    if (it != byId.end() && k < it->second.size()) {
      TID3Frame* f = it->second[k];
      // A frame whose description already equals the JSON is left alone and does not count as a
      // change.
      if (sameJson(DescribeFrame(f, v), jf)) continue;
      applyFrame(f, jf, false);
    } else {
      const TID3FrameID member = FrameIDFromText(id);
      // An id that FrameIDFromText maps to the error, padding or unknown frame cannot be created,
      // and the file fails.
      if (member == fiErrorFrame || member == fiPaddingFrame || member == fiUnknownFrame)
        throw EID3Error("no frame has the id \"" + id + "\"");
      TID3Frame* f = tag.AddFrame(member);
      applyFrame(f, jf, true);
    }
    changed = true;
  }
  for (const auto& [id, list] : byId) {
    // seen[id] is 0 for an id absent from the JSON, so every frame of that id is destroyed.
    for (std::size_t k = seen[id]; k < list.size(); ++k) {
      tag.DestroyFrame(list[k]);
      changed = true;
    }
  }
  // A file whose JSON matches it exactly is not rewritten.
  if (changed) commitTag(tag);
}

}  // namespace

// Takes one JSON file, with "-" meaning standard input, and applies each entry to the file it
// names.
int ApplyCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (isHelp(a)) {
      std::cout << kApplyHelp;
      return kExitOk;
    }
    // The size test lets a lone "-" through as standard input.
    if (a.size() > 1 && a[0] == '-') return UsageError("apply", "unknown option '" + a + "'");
    files.push_back(a);
  }
  if (files.size() != 1) return UsageError("apply", "give one JSON file");
  std::string bytes;
  const TBoundedRead read = readInput(files[0], kMaxTextInputBytes, bytes);
  if (!read.Ok()) {
    ReportFailure(files[0], "cannot read it: " + read.Reason);
    return kExitFailed;
  }
  // Parsing with exceptions off gives a discarded value on bad input instead of throwing.
  json doc = json::parse(bytes, nullptr, false);
  if (doc.is_discarded()) {
    ReportFailure(files[0], "not valid JSON");
    return kExitFailed;
  }
  // A single object is treated as a one-entry array.
  if (doc.is_object()) doc = json::array({doc});
  if (!doc.is_array()) {
    ReportFailure(files[0], "not an array of files as varlo-tag dump prints");
    return kExitFailed;
  }
  bool failed = false;
  for (const json& entry : doc) {
    // The name reported on failure is the entry's file when it can be worked out, else the JSON
    // file's name. An error here is dropped because entryPath raises it again inside applyToFile.
    std::string name = files[0];
    try {
      if (entry.is_object()) name = entryPath(entry);
    } catch (const std::exception&) {
    }
    try {
      if (!entry.is_object()) throw EID3Error("an entry is not an object");
      applyToFile(entry);
    } catch (const json::exception& e) {
      ReportFailure(name, std::string("unexpected JSON: ") + e.what());
      failed = true;
    } catch (const std::exception& e) {
      ReportFailure(name, e.what());
      failed = true;
    }
  }
  // Every failed entry has been reported; any one of them gives exit status 1.
  return failed ? kExitFailed : kExitOk;
}

}  // namespace varlo::tools
