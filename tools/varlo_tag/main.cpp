// varlo-tag: inspect ID3 tags, strip attached pictures, remove tags.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_batch.h"
#include "loudness_command.h"
#include "lyrics_command.h"
#include "recode.h"
#include "tag_dump.h"
#include "tag_edit.h"
#include "tags/atomic_file.h"
#include "tags/controller.h"
#include "tags/file_reader.h"
#include "tags/id3_error.h"
#include "tags/picture_stripping.h"
#include "tags/tag_removal.h"
#include "varlo_version.h"
#include "version_convert.h"

using namespace varlo::tags;

namespace {

// Besides being printed by --help, this text is the list of known commands: commandHelp finds a
// command by a line of two spaces, its name and a space. It ends that command's section at the
// next line whose third character after the newline is not a space, or at the first option line.
// New lines must keep that indentation.
const char* kHelp = R"(Usage: varlo-tag COMMAND [--] FILE...
       varlo-tag COMMAND --help

Commands:
  dump FILE...            Print a JSON array with one object per file, in argument order:
                            file, file_bytes (only for a name that is not UTF-8: its bytes,
                            %XX for each that is not printable ASCII, and for '%'),
                            version ("2.2", "2.3", "2.4", or null without an ID3v2 tag
                            at the start of the file, appended to its end, or in the ID3
                            chunk of a WAVE or AIFF file), tag_size (bytes of the tag with
                            its 10-byte header, and its footer when appended; 0 without
                            one), tag_at_end (only for an appended tag: true), has_id3v1,
                            frames, and error (only when the tag cannot be read). Each frame
                            has its id as in the file and a class with the fields of that
                            class:
                              text            text, and values (every value) when the
                                              frame holds several
                              list            items
                              pairs           pairs: [[name, value], ...]
                              user_text       description, value, and values as for text
                              url             url
                              user_url        description, url
                              content         language, description, text
                              synced_lyrics   language, description, content_type (1
                                              lyrics), timestamp_format (1 MPEG frames,
                                              2 milliseconds), lines: [[time, text], ...]
                              picture         mime, picture_type, description, data_size
                              general_object  mime, filename, description, data_size
                              counter         counter
                              flag            value (PCST, which marks a podcast)
                              popularimeter   email, rating, counter
                              ownership       price, date, seller
                              terms_of_use    language, text
                              audio_encryption owner, preview_start, preview_length, data_size
                              binary, skip    data_size
                            Text is UTF-8.
  strip-pictures FILE...  Remove every attached picture from the ID3v2 tag of each MP3 file,
                            and its ID3v1 tag; every other frame stays. A file without an
                            ID3v2 tag or without pictures is left as it is, and says so.
  remove FILE...          Remove the ID3v1 tag, then the ID3v2 tags (at the start, and one
                            appended to the end with a footer) of MPEG files, and the ID3 chunk
                            of WAVE, RF64 and AIFF/AIFC files. A file that holds only tags (an
                            .id3 file) is left empty. A file without any of them is left as it
                            is, and says so.
  recode [OPTION]... PATH...
                          Rewrite 8-bit text written in a Windows code page (Hebrew, Cyrillic,
                            ...) as Unicode frames: --from CP, or a guess per file; --force,
                            --dry-run, --json, --v1, -r (see varlo-tag recode --help).
  set OPTION... FILE...   Set common frames: --title, --artist, --album, --year, --track,
                            --genre, --comment, --lyrics FILE, --picture FILE, --frame ID=VALUE,
                            --remove-frame ID.
  get [OPTION]... FILE... Print common frames (the same names; --json; --picture OUT).
  apply FILE.json         Make tags what a JSON file in dump's shape says: dump, edit, apply.
  lyrics ACTION ...       Timed lyrics as LRC: show FILE, export FILE [-o OUT.lrc], import
                            LRC FILE [--dry-run] (see varlo-tag lyrics --help).
  loudness [--album] [--dry-run] FILE...
                          Measure the loudness (EBU R128) and write ReplayGain 2.0 tags
                            (TXXX REPLAYGAIN_TRACK_GAIN and _PEAK; with --album, each
                            folder as an album, REPLAYGAIN_ALBUM_*); see varlo-tag
                            loudness --help.
  convert --to 2.3|2.4 [--dry-run] FILE...
                          Rewrite each tag in another ID3v2 version; says which frames are
                            translated and which the version cannot hold (left out).
  --help                  Show this text.
  --version               Show the version.

Each file is rewritten beside itself and replaced in one step, so a failure leaves it as
it was. Many files are worked on at once, on every core; what each says comes in the order
the files were named, and on a terminal a progress line shows the files done. The exit
status is 0 when every file succeeded (a file with nothing to remove counts as a success,
with a note on standard error); otherwise each failed file gets a line on standard error
and the status is 1. A usage error (an unknown command or option,
no file) exits with status 2. After "--" every argument is a file.

8-bit text (ISO-8859-1 frames and ID3v1 tags) is read in the code page of the user's locale
(LC_ALL, LC_CTYPE, LANG): Hebrew 1255, Arabic 1256, Cyrillic 1251, Greek 1253, Turkish 1254,
Central European 1250, Baltic 1257, Vietnamese 1258, Thai 874, anything else 1252.
Environment: VARLO_CODEPAGE names another: 874, 1250 to 1258 (also cp1255, windows-1255) or
latin1.
)";

// Writes straight to standard error; only dump uses it, since the batch commands collect their
// lines in a FileReport.
void fail(const std::string& file, const std::string& reason) {
  std::cerr << "varlo-tag: " << file << ": " << reason << "\n";
}

// True only for a file of at least 128 bytes whose last 128 begin with "TAG"; for a 1000-byte file
// the three bytes at 872 are read. A file the reader cannot open or read counts as having no ID3v1
// tag.
bool endsWithID3v1(const std::string& path) {
  try {
    TFileReader file(path);  // without blocking, whatever the path has become
    if (file.Size() < 128) return false;
    char b[3] = {};
    file.SetPosition(file.Size() - 128);
    return file.Read(b, 3) == 3 && std::memcmp(b, "TAG", 3) == 0;
  } catch (const EID3Error&) {
    return false;
  }
}

// Empty for a regular file, else why it cannot be rewritten; a folder gets
// the same words as the reader's.
std::string notAFile(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file passes.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT ? "no such file" : std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  // Devices, pipes and sockets end here.
  if (!S_ISREG(st.st_mode)) return "Not a regular file";
  return {};
}

// The lines of the general help that belong to one command.
std::string commandHelp(const std::string& command) {
  const std::string help = kHelp;
  // The trailing space keeps one name from matching a longer one that begins with it; a name
  // without a line of its own gives an empty string, which callers treat as an unknown command.
  const std::size_t at = help.find("\n  " + command + " ");
  if (at == std::string::npos) return {};
  // Starts at the first option line after the command, which closes the last command's section;
  // the loop below moves it up to the next command line.
  std::size_t end = help.find("\n  -", at + 1);
  for (std::size_t next = at + 1;
       (next = help.find("\n  ", next)) != std::string::npos && next < end; ++next) {
    // Continuation lines are indented past two spaces, so a non-space here starts the next
    // command.
    if (help[next + 3] != ' ') {
      end = next;
      break;
    }
  }
  // The usage line is the same for every command; the section follows it as written in kHelp.
  return "Usage: varlo-tag " + command + " [--] FILE...\n" + help.substr(at, end - at) + "\n";
}

// Status 2 marks a command-line mistake, apart from the 1 of a failed file.
int usageError(const std::string& message) {
  std::cerr << "varlo-tag: " << message << " (see varlo-tag --help)\n";
  return 2;
}

// What reading the tag says is wrong with it.
std::string tagReadError(const std::string& path) {
  try {
    TID3Controller tag;
    tag.SetFileName(path);
    tag.Open();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "it cannot be read";
}

// Turns a result code of the stripping routines into words, adding the recorded system error after
// a colon when it is non-zero. A code not named below is read as an errno value.
std::string removalError(std::int32_t code) {
  const std::string why =
      StripSystemError() ? std::string(": ") + std::strerror(StripSystemError()) : "";
  switch (code) {
    case kStripV1CannotOpen:
    case kStripCannotOpen:
      return "cannot open the file or create its temporary copy" + why;
    case kStripV1CopyFailed:
      return "copying into the temporary file failed" + why;
    case kStripChunkTempFailed:
      return "the temporary copy cannot be made or put in place" + why;
    case kStripWrongContainer:
      return "not a container this tool knows";
    case kStripFailed:
      return "unexpected error" + why;
    default:
      return std::strerror(code);
  }
}

// What one file of a batch says: failures and notes, each a line for
// standard error, and whether it failed.
struct FileReport {
  // Buffered rather than printed because the rewrite callback may run on another thread;
  // rewriteEach prints the lines in file order.
  bool ok = true;
  std::string lines;
  // Any Fail makes the file count against the exit status; Notes alone leave it a success.
  void Fail(const std::string& file, const std::string& reason) {
    lines += "varlo-tag: " + file + ": " + reason + "\n";
    ok = false;
  }
  // Not a failure: the file had nothing of the kind asked for.
  void Note(const std::string& file, const std::string& text) {
    lines += "varlo-tag: " + file + ": " + text + "\n";
  }
};

// Runs one of the rewriting commands over the files, several at once, each
// file's lines told in the files' order with the progress line above them.
int rewriteEach(const std::vector<std::string>& files,
                const std::function<void(const std::string&, FileReport&)>& rewrite) {
  // Cleared by the first failed report, so three files of which the second fails exit with 1.
  bool ok = true;
  varlo::tools::TProgressLine progress(files.size());
  // The first callback only builds a file's report, possibly alongside other files; the second
  // gets the reports in the files' order, and only it prints and updates ok and the progress line.
  varlo::tools::ForEachFile<FileReport>(
      files, varlo::tools::fwRewriting,
      [&](std::size_t i) {
        FileReport report;
        rewrite(files[i], report);
        return report;
      },
      [&](std::size_t i, FileReport& report) {
        if (!report.lines.empty()) {
          // The progress line is ended before the file's lines so they do not run into it; Show
          // draws it again afterwards.
          progress.Finish();
          std::cerr << report.lines;
        }
        ok = ok && report.ok;
        progress.Show(i + 1, files[i]);
      });
  progress.Finish();
  return ok ? 0 : 1;
}

// One file after another: a read keeps a core busy only briefly, and a second
// thread for it costs more processor time than it saves.
int dump(const std::vector<std::string>& files) {
  // Builds the JSON array by hand from WriteDump's objects; a file with an error is told on
  // standard error and still gets its object.
  bool ok = true;
  std::string out = "[\n";
  std::string json, error;
  for (std::size_t i = 0; i < files.size(); ++i) {
    json.clear();
    varlo::tools::WriteDump(files[i], json, &error);
    if (!error.empty()) {
      fail(files[i], error);
      ok = false;
    }
    // The first object gets only indentation, each later one a comma and a new line first, so even
    // one file gives a valid array.
    out += i > 0 ? ",\n  " : "  ";
    out += json;
    // Written as it comes, so that a long run holds little.
    if (out.size() >= (1u << 16)) {
      std::cout << out;
      out.clear();
    }
  }
  out += "\n]\n";
  std::cout << out;
  return ok ? 0 : 1;
}

void stripPictures(const std::string& f, FileReport& report) {
  // A folder, device or missing path fails here, before the controller is made, with the words
  // from notAFile.
  if (const std::string why = notAFile(f); !why.empty()) return report.Fail(f, why);
  try {
    TID3Controller tag;
    // False means nothing was rewritten; the controller's header then tells which note fits, a tag
    // without pictures or no tag at all.
    if (!StripPictureFrames(tag, f))
      report.Note(f, tag.Header().HasTag() ? "no attached pictures; left as it is"
                                           : "no ID3v2 tag; left as it is");
  } catch (const std::exception& e) {
    // An exception from reading or rewriting fails only this file; the batch goes on.
    report.Fail(f, e.what());
  }
}

void removeTags(const std::string& f, FileReport& report) {
  // Steps in order: the ID3v1 tag, the ID3v2 tag at the start or the ID3 chunk, then a tag
  // appended to the end. A failure ends the work on the file, and the appended tag is looked for
  // only after the one at the start was removed.
  if (const std::string why = notAFile(f); !why.empty()) return report.Fail(f, why);
  // The routine answers "no ID3v1 tag" with the code of an unexpected
  // error, so the tag is looked for first, in the file as it really is.
  try {
    // Its exception fails the file before any tag is touched.
    RepairInterruptedRewrites(f);
  } catch (const std::exception& e) {
    return report.Fail(f, e.what());
  }
  const bool hadID3v1 = endsWithID3v1(f);
  if (hadID3v1) {
    const std::int32_t v1 = StripTrailingID3v1Tag(f);
    // A failed ID3v1 removal stops here, with the ID3v2 tag not yet touched.
    if (v1 != kStripDone) return report.Fail(f, "removing the ID3v1 tag: " + removalError(v1));
  }
  const std::int32_t v2 = StripID3v2Tag(f);
  // The ID3v2 tag is kept; the reason comes from reading it again through tagReadError, and the
  // message tells whether the ID3v1 tag had already gone.
  if (v2 == kStripTagPastEnd) {
    report.Fail(f, std::string(hadID3v1 ? "the ID3v1 tag was removed, but " : "") +
                       "the ID3v2 tag was left as it is: " + tagReadError(f));
  } else if (v2 == kStripNoTag || v2 == kStripNoTagChunk) {
    // With no ID3v2 tag or ID3 chunk the file still succeeds; it gets the note only when no ID3v1
    // tag was removed either.
    if (!hadID3v1) report.Note(f, "no ID3 tag; left as it is");
  } else if (v2 != kStripDone) {
    report.Fail(f, "removing the ID3v2 tag: " + removalError(v2));
  } else if (const std::int32_t end = StripAppendedID3v2Tag(f);
             end != kStripDone && end != kStripNoTag) {
    // A tag at the start and another appended to the end: both go.
    report.Fail(
        f, "the tag at the start was removed, but not the one at the end: " + removalError(end));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usageError("no command given");
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kHelp;
    return 0;
  }
  if (args[0] == "--version") {
    std::cout << "varlo-tag (VarloPlayer) " << VARLO_PACKAGE_VERSION << "\n";
    return 0;
  }
  const std::string command = args[0];
  // Any other leading option is rejected before commands are matched.
  if (!command.empty() && command[0] == '-') return usageError("unknown option '" + command + "'");
  // These commands read their own options.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "recode") return varlo::tools::RecodeCommand(rest);
  if (command == "set") return varlo::tools::SetCommand(rest);
  if (command == "get") return varlo::tools::GetCommand(rest);
  if (command == "apply") return varlo::tools::ApplyCommand(rest);
  if (command == "lyrics") return varlo::tools::LyricsCommand(rest);
  if (command == "convert") return varlo::tools::ConvertCommand(rest);
  if (command == "loudness") return varlo::tools::LoudnessCommand(rest);
  std::vector<std::string> files;
  bool options = true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      // The first --help before "--" prints the command's help, unless an unknown option came
      // earlier.
      const std::string help = commandHelp(command);
      if (help.empty()) return usageError("unknown command '" + command + "'");
      std::cout << help;
      return 0;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return usageError("unknown option '" + a + "' for " + command);
    } else {
      files.push_back(a);
    }
  }
  // Checked before the file count, so "varlo-tag frob" with no files is reported as an unknown
  // command.
  if (commandHelp(command).empty()) return usageError("unknown command '" + command + "'");
  if (files.empty()) return usageError(command + " needs at least one file");
  if (command == "dump") return dump(files);
  if (command == "strip-pictures") return rewriteEach(files, stripPictures);
  if (command == "remove") return rewriteEach(files, removeTags);
  return usageError("unknown command '" + command + "'");
}
