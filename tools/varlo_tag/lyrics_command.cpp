/*
 * Runs the lyrics sub-commands: show, export and import. LyricsCommand parses the action and its
 * options into TLyricsOptions, resolves a single regular file, and catches any exception to report
 * it against the audio file. show and export open the tag, let TimedLyricsInTag choose a timed
 * version by the asked language and description, and check it with hasAskedVersion before printing
 * JSON, LRC or plain text. import reads and parses an LRC file, settles the language, writes the
 * SYLT and USLT frames and commits them unless it is a dry run.
 */
#include "lyrics_command.h"

#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_line.h"
#include "common_frames.h"
#include "player/lrc_lyrics.h"
#include "player/timed_lyrics_source.h"
#include "player/timed_lyrics_writer.h"
#include "tags/atomic_file.h"
#include "tags/content_frames.h"
#include "tags/id3_error.h"
#include "tags/synced_lyrics_frame.h"
#include "tags/text_codec.h"

using json = nlohmann::ordered_json;
using namespace varlo::tags;
using namespace varlo::player;

namespace varlo::tools {

const char* const kLyricsHelp =
    R"(Usage: varlo-tag lyrics show [--json] [--lang LANG] [--desc TEXT] [--] FILE
       varlo-tag lyrics export [-o OUT.lrc] [--lang LANG] [--desc TEXT] [--] FILE
       varlo-tag lyrics import [--dry-run] [--json] [--lang LANG] [--desc TEXT] [--] LRC FILE

  show      Print the file's lyrics: as LRC when they are timed (a SYLT frame of
            content type lyrics, or LRC text in a USLT frame), else the plain
            USLT text. --json prints an object: file, timed, source ("SYLT",
            "USLT" or null), language, description, others (the other timed
            versions: [{"language", "description"}]), lines ([{"time_ms",
            "text", "words"}], words [{"time_ms", "duration_ms", "text"}] when
            the line has word times) when timed, text.
  export    Write the timed lyrics as LRC (UTF-8) to standard output, or with -o
            to OUT.lrc, which is replaced in one step. Word times are written as
            enhanced LRC ("<mm:ss.xx>" before each word), the frame's language
            as "[la:]". A file without timed lyrics fails.
  import    Read the LRC file (UTF-8, UTF-16 with a byte-order mark, or 8-bit
            text in the user's code page; "-": standard input) and write its
            lines into FILE: the SYLT frame of content type lyrics of the
            lyrics' language and description, with times in milliseconds and a
            syllable entry per timed word, and the same lines as plain text in
            the USLT frame of that language and description; either is made
            when missing. "[offset:]" is applied; "[ar:]", "[ti:]", "[al:]" and
            the other header tags are not written (they are the file's own
            tags). Every other frame, lyrics of other languages included, the
            audio and the ID3v1 tag stay byte for byte; the file is rewritten
            beside itself and replaced in one step. --dry-run changes nothing
            and says what would be written; --json prints that as an object:
            file, language, description, lines, written.

  --lang LANG  The lyrics' language, an ISO 639 code ("en", "heb"). show and
               export: the version in that language (failing when there is
               none); without it, the one in the user's language (LC_ALL,
               LC_MESSAGES, LANG), else English, else the first. import: the
               language written, over the LRC's "[la:]"; without either, the
               user's language, else English.
  --desc TEXT  The lyrics frame's description (default: empty).

Exit status: 0 when done; 1 when the file cannot be read or written, has no
lyrics to export, or the LRC file has no timed lines (each named on standard
error; the file is left as it was); 2 when the command line is wrong.
)";

namespace {

const char* sourceName(TTimedLyricsOrigin origin) {
  // Yields a null pointer when there are no timed lyrics; show turns it into JSON null.
  return origin == tloSyncedFrame ? "SYLT" : origin == tloLyricsFrame ? "USLT" : nullptr;
}

// The regular file a command works on, or the reason it cannot.
bool oneFile(const std::string& path, std::string& target) {
  // Collects without recursion. Anything other than exactly one file, such as a folder or a
  // missing path, fails after the collection failures are reported.
  std::vector<std::pair<std::string, std::string>> failures;
  const std::vector<std::string> files = CollectFiles({path}, false, failures);
  for (const auto& [file, reason] : failures) ReportFailure(file, reason);
  if (files.size() != 1) return false;
  target = files[0];
  return true;
}

void openTag(TID3Controller& tag, const std::string& path) {
  tag.SetFileName(path);
  tag.Open();
}

// What the command line asks for: the version shown or written.
struct TLyricsOptions {
  std::string Language;  // a frame code; empty when not given
  std::u16string Description;
  bool HasDescription = false;
};

TLyricsPreference preferenceOf(const TLyricsOptions& o) {
  TLyricsPreference p;
  // The same pick drives the timed choice and the plain USLT choice, so show can report both for
  // one version.
  p.Pick = {o.Language, o.Description};
  return p;
}

// False, with the failure told, when the file has no version the options ask for.
bool hasAskedVersion(const TTimedLyricsFound& found, const TLyricsOptions& o,
                     const std::string& path) {
  // Without --lang, any chosen version is accepted. When nothing timed was found, the callers deal
  // with that case themselves.
  if (o.Language.empty() || found.Chosen < 0) return true;
  const TLyricsFrameKey& v = found.Versions[found.Chosen];
  if (SameLanguage(v.Language, o.Language) && (!o.HasDescription || v.Description == o.Description))
    return true;
  std::string there;
  // Lists every timed version as a hint. For example, versions en with no description and heb
  // described "live" give: en, heb "live".
  for (const TLyricsFrameKey& k : found.Versions)
    there += (there.empty() ? "" : ", ") + k.Language +
             (k.Description.empty() ? "" : " \"" + ToUtf8(k.Description) + "\"");
  ReportFailure(path, "no timed lyrics in '" + o.Language + "'" +
                          (o.HasDescription ? " described \"" + ToUtf8(o.Description) + "\"" : "") +
                          " (the file has: " + there + ")");
  return false;
}

TTimedLyrics withHeader(TID3Controller& tag, const TTimedLyricsFound& found) {
  TTimedLyrics lyrics = found.Lyrics;
  // LRC header fields are filled from the file's artist, title and album, and the language comes
  // from the chosen version. The language is empty when no version was chosen.
  lyrics.Artist = FromUtf8(ReadCommonField(tag, TCommonField::Artist));
  lyrics.Title = FromUtf8(ReadCommonField(tag, TCommonField::Title));
  lyrics.Album = FromUtf8(ReadCommonField(tag, TCommonField::Album));
  lyrics.Language =
      found.Chosen < 0 ? u"" : FromUtf8(LrcLanguageTag(found.Versions[found.Chosen].Language));
  return lyrics;
}

json keyJson(const TLyricsFrameKey& key) {
  return {{"language", key.Language}, {"description", ToUtf8(key.Description)}};
}

json lineJson(const TTimedLine& l) {
  json j = {{"time_ms", l.TimeMs}, {"text", ToUtf8(l.Text)}};
  if (l.Words.empty()) return j;
  // A word's text is the slice Start..Start+Length of its line. For example, Start 6 and Length 5
  // in "hello world" give "world". The "words" key is only written when the line has word times.
  json& words = j["words"] = json::array();
  for (const TTimedWord& w : l.Words)
    words.push_back({{"time_ms", w.TimeMs},
                     {"duration_ms", w.DurationMs},
                     {"text", ToUtf8(l.Text.substr(w.Start, w.Length))}});
  return j;
}

// The plain lyrics frames with text, chosen among as timed ones are.
const TID3ContentFrame* plainLyrics(TID3Controller& tag, const TLyricsOptions& o) {
  std::vector<const TID3ContentFrame*> frames;
  std::vector<TLyricsFrameKey> keys;
  // With no active tag the loop never runs, so the result is null. MayBe is a first filter; the
  // frame's ID and class are then checked before the cast.
  for (int i = 0; tag.Active() && i < tag.Frames().Count(); ++i) {
    if (!tag.Frames().MayBe(i, fiUnsyncedLyrics)) continue;
    const TID3Frame* f = tag.Frames()[i];
    if (f->FrameID() != fiUnsyncedLyrics || !f->InheritsFrom(TID3FrameClass::fcContent)) continue;
    const auto* uslt = static_cast<const TID3ContentFrame*>(f);
    // Empty USLT frames are never offered as versions.
    if (uslt->Text().empty()) continue;
    frames.push_back(uslt);
    keys.push_back({uslt->Language(), uslt->Description()});
  }
  const int chosen = ChooseLyricsVersion(keys, preferenceOf(o));
  // The returned index points into frames, because frames and keys were filled in step.
  return chosen < 0 ? nullptr : frames[chosen];
}

int show(const std::string& path, bool asJson, const TLyricsOptions& o) {
  TID3Controller tag;
  openTag(tag, path);
  const TTimedLyricsFound found = TimedLyricsInTag(tag, preferenceOf(o));
  if (!hasAskedVersion(found, o, path)) return kExitFailed;
  const TID3ContentFrame* uslt = plainLyrics(tag, o);
  const std::u16string plain = uslt ? uslt->Text() : u"";
  const bool timed = found.Origin != tloNone;
  if (asJson) {
    json j;
    j["file"] = path;
    j["timed"] = timed;
    j["source"] = timed ? json(sourceName(found.Origin)) : json(nullptr);
    const TLyricsFrameKey* key = timed ? &found.Versions[found.Chosen] : nullptr;
    TLyricsFrameKey plainKey;
    // Without timed lyrics, the language and description come from the plain frame when there is
    // one; with neither, they are null.
    if (!key && uslt) key = &(plainKey = {uslt->Language(), uslt->Description()});
    j["language"] = key ? json(key->Language) : json(nullptr);
    j["description"] = key ? json(ToUtf8(key->Description)) : json(nullptr);
    if (timed) {
      j["others"] = json::array();
      for (const TLyricsFrameKey& k : found.Others()) j["others"].push_back(keyJson(k));
      j["lines"] = json::array();
      for (const TTimedLine& l : found.Lyrics.Lines) j["lines"].push_back(lineJson(l));
      j["text"] = ToUtf8(PlainText(found.Lyrics.Lines));
    } else {
      j["text"] = plain.empty() ? json(nullptr) : json(ToUtf8(plain));
    }
    // Bytes in the tag that are not valid UTF-8 are replaced instead of making dump throw.
    std::cout << j.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  } else if (timed) {
    std::cout << ToUtf8(LrcText(withHeader(tag, found)));
  } else if (!plain.empty()) {
    // Adds a final newline only when the text lacks one.
    std::cout << ToUtf8(plain) << (plain.back() == u'\n' ? "" : "\n");
  }
  // Having no lyrics is only noted on standard error; the exit status is still success.
  if (!timed && plain.empty()) std::cerr << "varlo-tag: " << path << ": no lyrics\n";
  return kExitOk;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Compares device and inode, so a different path to the same track is also caught. An output
  // that does not exist yet fails stat and counts as a different file.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int exportLyrics(const std::string& path, const std::string& out, const TLyricsOptions& o) {
  // This check comes before the tag is read, so the track is never opened for an output that would
  // replace it.
  if (!out.empty() && sameFile(out, path)) {
    ReportFailure(out, "will not write the lyrics over the track itself");
    return kExitFailed;
  }
  TID3Controller tag;
  openTag(tag, path);
  const TTimedLyricsFound found = TimedLyricsInTag(tag, preferenceOf(o));
  if (found.Origin == tloNone) {
    ReportFailure(path, "no timed lyrics to export");
    return kExitFailed;
  }
  if (!hasAskedVersion(found, o, path)) return kExitFailed;
  const std::string text = ToUtf8(LrcText(withHeader(tag, found)));
  // Both an empty output and "-" mean standard output.
  if (out.empty() || out == "-") {
    std::cout << text;
    return kExitOk;
  }
  AtomicFile file(out);
  file.Stream().WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  // Commit returns an errno value, and 0 means the file was replaced.
  if (const int e = file.Commit()) {
    ReportFailure(out, std::strerror(e));
    return kExitFailed;
  }
  return kExitOk;
}

bool readLrc(const std::string& path, std::string& bytes) {
  std::string error;
  if (path == "-") {
    // Standard input is read to its end before its size is checked against kMaxLyricsFileBytes.
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (bytes.size() <= kMaxLyricsFileBytes) return true;
    error = "larger than 16 MiB";
  } else if (ReadLyricsFile(path, bytes, error)) {
    return true;
  }
  ReportFailure(path, error);
  return false;
}

int importLyrics(const std::string& lrc, const std::string& path, bool dryRun, bool asJson,
                 const TLyricsOptions& o) {
  std::string bytes;
  if (!readLrc(lrc, bytes)) return kExitFailed;
  // The LRC file is read and parsed before FILE is resolved, so a bad LRC fails without touching
  // the tag.
  const TTimedLyrics lyrics = ParseLrc(DecodeLyricsBytes(bytes));
  if (lyrics.Lines.empty()) {
    ReportFailure(lrc, "no timed lines");
    return kExitFailed;
  }
  TLyricsFrameKey key{o.Language, o.Description};
  // The language comes from --lang first, then from the LRC's "[la:]" tag, then from the default.
  // An unknown "[la:]" value fails rather than falling through to the default.
  if (key.Language.empty() && !lyrics.Language.empty()) {
    key.Language = LyricsLanguageCode(ToUtf8(lyrics.Language));
    if (key.Language.empty()) {
      ReportFailure(lrc, "'[la:" + ToUtf8(lyrics.Language) +
                             "]' names no known language; give one with --lang");
      return kExitFailed;
    }
  }
  if (key.Language.empty()) key.Language = DefaultLyricsLanguage();
  std::string target;
  if (!oneFile(path, target)) return kExitFailed;
  TID3Controller tag;
  openTag(tag, target);
  TID3SyncedLyricsFrame* sylt = PutTimedLyrics(tag, lyrics.Lines, key);
  // The plain copy PutTimedLyrics wrote, found again.
  TID3ContentFrame* uslt = PutPlainLyrics(tag, PlainText(lyrics.Lines), key);
  // The plain copy holds every character of the lines.
  ChooseEncodingFor(sylt, sylt->Description() + uslt->Text());
  // Each frame's encoding is chosen from its description together with the text it holds.
  ChooseEncodingFor(uslt, uslt->Description() + uslt->Text());
  // A dry run still builds the frames in memory, so its report shows the language that would be
  // written, but nothing is committed.
  if (!dryRun) {
    tag.SetKeepUnicodeEncodings(true);
    tag.Commit();
  }
  if (asJson) {
    json j;
    j["file"] = target;
    j["language"] = sylt->Language();
    j["description"] = ToUtf8(key.Description);
    j["lines"] = lyrics.Lines.size();
    j["written"] = !dryRun;
    std::cout << j.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  } else if (dryRun) {
    std::cout << target << ": would write SYLT and USLT (" << sylt->Language() << ") with "
              << lyrics.Lines.size() << " lines\n";
  }
  return kExitOk;
}

}  // namespace

int LyricsCommand(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("lyrics", "give show, export or import");
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kLyricsHelp;
    return kExitOk;
  }
  const std::string action = args[0];
  if (action != "show" && action != "export" && action != "import")
    return UsageError("lyrics", "unknown action '" + action + "'");
  std::vector<std::string> files;
  std::string out;
  TLyricsOptions lyricsOptions;
  // Some options are only accepted by certain actions. --json is refused for export, --dry-run is
  // accepted only by import, and -o only by export. Elsewhere they fall through to the
  // unknown-option error.
  bool asJson = false, dryRun = false, options = true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && (a == "--help" || a == "-h")) {
      std::cout << kLyricsHelp;
      return kExitOk;
    }
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--json" && action != "export") {
      asJson = true;
    } else if (options && a == "--dry-run" && action == "import") {
      dryRun = true;
    } else if (options && a == "--lang") {
      if (i + 1 >= args.size()) return UsageError("lyrics", "--lang needs a language code");
      // The given code is checked and turned into a frame code here, so a bad --lang is a usage
      // error rather than a file failure.
      lyricsOptions.Language = LyricsLanguageCode(args[++i]);
      if (lyricsOptions.Language.empty())
        return UsageError("lyrics", "'" + args[i] + "' is not a known ISO 639 language code");
    } else if (options && a == "--desc") {
      if (i + 1 >= args.size()) return UsageError("lyrics", "--desc needs a description");
      lyricsOptions.Description = FromUtf8(args[++i]);
      lyricsOptions.HasDescription = true;
    } else if (options && (a == "-o" || a == "--output") && action == "export") {
      if (i + 1 >= args.size()) return UsageError("lyrics", a + " needs a file to write");
      out = args[++i];
    } else if (options && a.size() > 1 && a[0] == '-') {
      return UsageError("lyrics", "unknown option '" + a + "' for " + action);
    } else {
      files.push_back(a);
    }
  }
  // import takes the LRC first and the audio file second, so files.back() is always the audio
  // file.
  const std::size_t wanted = action == "import" ? 2 : 1;
  if (files.size() != wanted)
    return UsageError("lyrics",
                      action + (wanted == 2 ? " takes an LRC file and a file" : " takes one file"));
  const std::string& file = files.back();
  try {
    if (action == "import") return importLyrics(files[0], file, dryRun, asJson, lyricsOptions);
    std::string target;
    if (!oneFile(file, target)) return kExitFailed;
    return action == "show" ? show(target, asJson, lyricsOptions)
                            : exportLyrics(target, out, lyricsOptions);
  } catch (const std::exception& e) {
    // Any exception from reading or writing the tag is reported against the audio file and ends
    // with a failure status.
    ReportFailure(file, e.what());
    return kExitFailed;
  }
}

}  // namespace varlo::tools
