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

const char* const kLyricsHelp = R"(Usage: varlo-tag lyrics show [--json] [--] FILE
       varlo-tag lyrics export [-o OUT.lrc] [--] FILE
       varlo-tag lyrics import [--dry-run] [--json] [--] LRC FILE

  show      Print the file's lyrics: as LRC when they are timed (a SYLT frame of
            content type lyrics, or LRC text in the USLT frame), else the plain
            USLT text. --json prints an object: file, timed, source ("SYLT",
            "USLT" or null), lines ([{"time_ms", "text"}]) when timed, text.
  export    Write the timed lyrics as LRC (UTF-8) to standard output, or with -o
            to OUT.lrc, which is replaced in one step. A file without timed
            lyrics fails.
  import    Read the LRC file (UTF-8, UTF-16 with a byte-order mark, or 8-bit
            text in the user's code page; "-": standard input) and write its
            lines into FILE as a SYLT frame of content type lyrics with times in
            milliseconds, and the same lines as plain text in the first USLT
            frame. Every other frame, the audio and the ID3v1 tag stay byte for
            byte; the file is rewritten beside itself and replaced in one step.
            --dry-run changes nothing and says what would be written; --json
            prints that as an object: file, lines, written.

Exit status: 0 when done; 1 when the file cannot be read or written, has no
lyrics to export, or the LRC file has no timed lines (each named on standard
error; the file is left as it was); 2 when the command line is wrong.
)";

namespace {

const char* sourceName(TTimedLyricsOrigin origin) {
  return origin == tloSyncedFrame ? "SYLT" : origin == tloLyricsFrame ? "USLT" : nullptr;
}

// The regular file a command works on, or the reason it cannot.
bool oneFile(const std::string& path, std::string& target) {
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

TTimedLyrics withHeader(TID3Controller& tag, TTimedLyrics lyrics) {
  lyrics.Artist = FromUtf8(ReadCommonField(tag, TCommonField::Artist));
  lyrics.Title = FromUtf8(ReadCommonField(tag, TCommonField::Title));
  lyrics.Album = FromUtf8(ReadCommonField(tag, TCommonField::Album));
  return lyrics;
}

int show(const std::string& path, bool asJson) {
  TID3Controller tag;
  openTag(tag, path);
  const TTimedLyricsFound found = TimedLyricsInTag(tag);
  const TID3ContentFrame* uslt = TID3ContentFrame::Find(&tag, fiUnsyncedLyrics);
  const std::u16string plain = uslt ? uslt->Text() : u"";
  const bool timed = found.Origin != tloNone;
  if (asJson) {
    json j;
    j["file"] = path;
    j["timed"] = timed;
    j["source"] = timed ? json(sourceName(found.Origin)) : json(nullptr);
    if (timed) {
      j["lines"] = json::array();
      for (const TTimedLine& l : found.Lyrics.Lines)
        j["lines"].push_back({{"time_ms", l.TimeMs}, {"text", ToUtf8(l.Text)}});
      j["text"] = ToUtf8(PlainText(found.Lyrics.Lines));
    } else {
      j["text"] = plain.empty() ? json(nullptr) : json(ToUtf8(plain));
    }
    std::cout << j.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  } else if (timed) {
    std::cout << ToUtf8(LrcText(withHeader(tag, found.Lyrics)));
  } else if (!plain.empty()) {
    std::cout << ToUtf8(plain) << (plain.back() == u'\n' ? "" : "\n");
  }
  if (!timed && plain.empty()) std::cerr << "varlo-tag: " << path << ": no lyrics\n";
  return kExitOk;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int exportLyrics(const std::string& path, const std::string& out) {
  if (!out.empty() && sameFile(out, path)) {
    ReportFailure(out, "will not write the lyrics over the track itself");
    return kExitFailed;
  }
  TID3Controller tag;
  openTag(tag, path);
  const TTimedLyricsFound found = TimedLyricsInTag(tag);
  if (found.Origin == tloNone) {
    ReportFailure(path, "no timed lyrics to export");
    return kExitFailed;
  }
  const std::string text = ToUtf8(LrcText(withHeader(tag, found.Lyrics)));
  if (out.empty() || out == "-") {
    std::cout << text;
    return kExitOk;
  }
  AtomicFile file(out);
  file.Stream().WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  if (const int e = file.Commit()) {
    ReportFailure(out, std::strerror(e));
    return kExitFailed;
  }
  return kExitOk;
}

bool readLrc(const std::string& path, std::string& bytes) {
  std::string error;
  if (path == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (bytes.size() <= kMaxLyricsFileBytes) return true;
    error = "larger than 16 MiB";
  } else if (ReadLyricsFile(path, bytes, error)) {
    return true;
  }
  ReportFailure(path, error);
  return false;
}

int importLyrics(const std::string& lrc, const std::string& path, bool dryRun, bool asJson) {
  std::string bytes;
  if (!readLrc(lrc, bytes)) return kExitFailed;
  const TTimedLyrics lyrics = ParseLrc(DecodeLyricsBytes(bytes));
  if (lyrics.Lines.empty()) {
    ReportFailure(lrc, "no timed lines");
    return kExitFailed;
  }
  std::string target;
  if (!oneFile(path, target)) return kExitFailed;
  TID3Controller tag;
  openTag(tag, target);
  TID3SyncedLyricsFrame* sylt = PutTimedLyrics(tag, lyrics.Lines);
  TID3ContentFrame* uslt = TID3ContentFrame::Find(&tag, fiUnsyncedLyrics);
  // The plain copy holds every character of the lines.
  ChooseEncodingFor(sylt, sylt->Description() + uslt->Text());
  ChooseEncodingFor(uslt, uslt->Description() + uslt->Text());
  if (!dryRun) {
    tag.SetKeepUnicodeEncodings(true);
    tag.Commit();
  }
  if (asJson) {
    json j;
    j["file"] = target;
    j["lines"] = lyrics.Lines.size();
    j["written"] = !dryRun;
    std::cout << j.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  } else if (dryRun) {
    std::cout << target << ": would write SYLT and USLT with " << lyrics.Lines.size() << " lines\n";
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
    } else if (options && (a == "-o" || a == "--output") && action == "export") {
      if (i + 1 >= args.size()) return UsageError("lyrics", a + " needs a file to write");
      out = args[++i];
    } else if (options && a.size() > 1 && a[0] == '-') {
      return UsageError("lyrics", "unknown option '" + a + "' for " + action);
    } else {
      files.push_back(a);
    }
  }
  const std::size_t wanted = action == "import" ? 2 : 1;
  if (files.size() != wanted)
    return UsageError("lyrics",
                      action + (wanted == 2 ? " takes an LRC file and a file" : " takes one file"));
  const std::string& file = files.back();
  try {
    if (action == "import") return importLyrics(files[0], file, dryRun, asJson);
    std::string target;
    if (!oneFile(file, target)) return kExitFailed;
    return action == "show" ? show(target, asJson) : exportLyrics(target, out);
  } catch (const std::exception& e) {
    ReportFailure(file, e.what());
    return kExitFailed;
  }
}

}  // namespace varlo::tools
