/*
 * Rewrites 8-bit ID3v2 text frames whose bytes belong to a Windows code page as Unicode frames,
 * for the recode command. RecodeCommand switches the process's 8-bit code page to ISO-8859-1 so
 * that stored bytes read back one character per byte. Without --from, scanFile gathers each file's
 * high-byte strings first, and each file gets a guess hinted by its folder's strongest code page
 * and the locale's. A plan then says per file whether to recode, fail or leave it; recodeFile does
 * the work, and results are told in file order, as text or JSON.
 */
#include "recode.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "code_page_guess.h"
#include "command_line.h"
#include "file_batch.h"
#include "tags/code_page_choice.h"
#include "tags/content_frames.h"
#include "tags/controller.h"
#include "tags/id3_error.h"
#include "tags/list_frames.h"
#include "tags/streams.h"
#include "tags/text_frames.h"
#include "tags/user_url_frames.h"

using json = nlohmann::ordered_json;
using namespace varlo::tags;

namespace varlo::tools {

const char* const kRecodeHelp = R"(Usage: varlo-tag recode [OPTION]... PATH...

Rewrite 8-bit tag text that was written in a Windows code page (Hebrew 1255,
Cyrillic 1251, ...) as Unicode: each ID3v2 text frame in encoding 0 whose bytes
read as text in that code page becomes UTF-8 (version 2.4 tags) or UTF-16
(versions 2.2 and 2.3). Every other frame, the audio and the ID3v1 tag stay
byte for byte; a file that cannot be rewritten is left as it was.

Options:
  --from CP    the code page of the 8-bit text: 874, 1250 to 1258 (also as cp1255
               or windows-1255) or latin1. Without it the code page is guessed per
               file from the bytes, helped by the locale and by the other files of
               the same folder; a weak guess (mixed or unclear text) skips the file.
  --force      act on weak guesses too (Latin text is then rewritten as well).
  --dry-run    change nothing; print what would change.
  --json       print the changes as JSON: an array with one object per file
               (file, code_page, guessed, confidence, changes: [{frame, field,
               old, new}]; old is the stored bytes read as Latin-1).
  --v1         also fill each ID3v2 frame that the tag lacks from the ID3v1 tag
               (title, artist, album, year, comment, genre, track), read in the
               same code page.
  -r           walk folders, taking the .mp3 files below them.
  --help       show this text.

Files whose 8-bit text is plain ASCII, or Latin text that every player already
shows right, are left alone. On a terminal a progress line shows the files done.

Exit status: 0 when every file was done or needed nothing; 1 when some file
failed or was skipped (each named on standard error with the reason); 2 when the
command line is wrong.
)";

namespace {

// hasFrom tells an explicit --from apart from the default in from; without it, from is never used,
// since every recoded file takes its guessed page.
struct Options {
  bool hasFrom = false;
  TCodePage from = TCodePage::cpWindows1252;
  bool force = false, dryRun = false, asJson = false, v1 = false, recursive = false;
};

// oldText is the stored bytes as Latin-1 characters, in UTF-8; newText is those bytes decoded in
// the file's code page. Frames filled from ID3v1 have field "from ID3v1" and no old text.
struct Change {
  std::string frame, field, oldText, newText;
};

// The Latin-1 reading of a file's 8-bit text, as read with the code page
// ISO-8859-1: one character per byte.
std::string bytesOf(const std::u16string& latin1) {
  // Exact because the ANSI page is ISO-8859-1 while RecodeCommand runs, so each character is below
  // 0x100 and turns back into its own byte, ready to be decoded in another code page.
  return UnicodeToCodePage(TCodePage::cpISO8859_1, latin1);
}

// Strings with nothing from 0x80 up read alike in every code page offered, so they are neither
// recoded nor used for the guess.
bool hasHigh(const std::u16string& s) {
  for (char16_t c : s) {
    if (c >= 0x80) return true;
  }
  return false;
}

// The ID3v1 text fields (title, artist, album, comment) as stored.
std::vector<std::string> id3v1Texts(const std::string& path) {
  // Title at offset 3, artist 33, album 63 and comment 97, each 30 bytes; year and genre are not
  // read. A read error gives an empty list.
  std::vector<std::string> out;
  try {
    TFileStream file(path, TFileStream::fmOpenRead);
    if (file.Size() < 128) return out;
    char b[128];
    file.SetPosition(file.Size() - 128);
    if (file.Read(b, 128) != 128 || std::memcmp(b, "TAG", 3) != 0) return out;
    for (const auto& [at, width] : {std::pair{3, 30}, {33, 30}, {63, 30}, {97, 30}}) {
      std::string field(b + at, static_cast<std::size_t>(width));
      // Cut at the first zero byte; a field filling all 30 bytes stays whole, as the string adds
      // its own terminator.
      field.resize(std::strlen(field.c_str()));
      out.push_back(field);
    }
  } catch (const EID3Error&) {
  }
  return out;
}

// Calls visit(frame, field name, text) for each string of an 8-bit text frame;
// visit may change the text.
template <typename Visit>
void forEachText(TID3Frame* f, Visit visit) {
  // Unicode frames are not visited, nor frames of a kind not cast below.
  if (f->Encoding() != ienISO_8859_1) return;
  const std::string id = f->FrameName();
  if (auto* list = dynamic_cast<TID3SimpleListFrame*>(f)) {
    for (int i = 0; i < list->List().Count(); ++i) {
      std::u16string s = list->List().Strings(i);
      // visit returns whether it changed the text, and only then is it written back, so scanFile's
      // visitor, which returns false, leaves the tag as read.
      if (visit(id, "text", s)) list->List().SetString(i, s);
    }
  } else if (auto* text = dynamic_cast<TID3TextFrame*>(f)) {
    std::u16string s = text->Text();
    if (visit(id, "text", s)) text->SetText(s);
  } else if (auto* user = dynamic_cast<TID3UserFrame*>(f)) {
    std::u16string d = user->Description(), v = user->Value();
    if (visit(id, "description", d)) user->SetDescription(d);
    if (visit(id, "value", v)) user->SetValue(v);
  } else if (auto* content = dynamic_cast<TID3ContentFrame*>(f)) {
    std::u16string d = content->Description(), t = content->Text();
    if (visit(id, "description", d)) content->SetDescription(d);
    if (visit(id, "text", t)) content->SetText(t);
  } else if (auto* pairs = dynamic_cast<TID3DoubleListFrame*>(f)) {
    // Edited as a copy and set back once, only when some string changed.
    TStringList list = pairs->List();
    bool changed = false;
    for (int i = 0; i < list.Count(); ++i) {
      std::u16string s = list.Strings(i);
      if (visit(id, "text", s)) {
        list.SetString(i, s);
        changed = true;
      }
    }
    if (changed) pairs->SetList(list);
  }
}

// error is set when the ID3v2 tag cannot be opened; texts may still hold the ID3v1 fields then.
struct Scan {
  std::string error;
  std::vector<std::string> texts;  // every 8-bit string, as stored
};

Scan scanFile(const std::string& path) {
  Scan scan;
  try {
    TID3Controller tag;
    tag.SetFileName(path);
    tag.Open();
    for (int i = 0; i < tag.FrameCount(); ++i) {
      forEachText(tag.Frames()[i], [&](const std::string&, const char*, std::u16string& s) {
        // Only strings with a high character are kept, as their stored bytes; the ID3v1 fields
        // after the loop are added whatever their bytes.
        if (hasHigh(s)) scan.texts.push_back(bytesOf(s));
        return false;
      });
    }
  } catch (const std::exception& e) {
    scan.error = e.what();
  }
  for (std::string& t : id3v1Texts(path)) scan.texts.push_back(std::move(t));
  return scan;
}

struct Outcome {
  bool failed = false;
  std::string message;  // failure or skip reason
  std::vector<Change> changes;
};

// Decodes each high-byte 8-bit string in cp and marks its frame UTF-8; nothing is written on a dry
// run, when nothing changed, or when a string decodes to U+FFFD, a byte cp leaves undefined.
Outcome recodeFile(const std::string& path, TCodePage cp, const Options& o) {
  Outcome out;
  try {
    TID3Controller tag;
    tag.SetFileName(path);
    tag.Open();
    std::string undefined;
    for (int i = 0; i < tag.FrameCount(); ++i) {
      TID3Frame* f = tag.Frames()[i];
      bool changed = false;
      forEachText(f, [&](const std::string& id, const char* field, std::u16string& s) {
        if (!hasHigh(s)) return false;
        const std::u16string text = CodePageToUnicode(cp, bytesOf(s));
        // Only the first such frame is named; the file fails as a whole.
        if (text.find(u'\uFFFD') != std::u16string::npos && undefined.empty()) undefined = id;
        out.changes.push_back({id, field, ToUtf8(s), ToUtf8(text)});
        s = text;
        changed = true;
        return true;
      });
      if (changed) f->SetEncoding(ienUTF_8);
    }
    if (!undefined.empty()) {
      out.failed = true;
      out.message = "the text of " + undefined + " has bytes that are no characters in code page " +
                    CodePageName(cp);
      // Cleared so a failed file lists no changes as made; the tag is not committed.
      out.changes.clear();
      return out;
    }
    if (o.v1) {
      // The frames from before the copy; any frame not among them came from ID3v1, and empty ones
      // are not reported.
      std::set<TID3Frame*> before;
      for (int i = 0; i < tag.FrameCount(); ++i) before.insert(tag.Frames()[i]);
      {
        // Files are recoded several at once, each in its own code page.
        const TThreadCodePage fileCodePage(cp);
        tag.CopyFromID3v1(false);
      }
      for (int i = 0; i < tag.FrameCount(); ++i) {
        TID3Frame* f = tag.Frames()[i];
        if (before.count(f) != 0 || f->IsEmpty()) continue;
        std::string text;
        // Only TID3CustomTextFrame and content frames give their text to the report; other added
        // frames are listed with empty text.
        if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) text = ToUtf8(t->Text());
        if (auto* c = dynamic_cast<TID3ContentFrame*>(f)) text = ToUtf8(c->Text());
        out.changes.push_back({f->FrameName(), "from ID3v1", "", text});
        f->SetEncoding(ienUTF_8);
      }
    }
    // A dry run returns here with the changes listed, leaving the file untouched.
    if (out.changes.empty() || o.dryRun) return out;
    tag.SetKeepUnicodeEncodings(true);
    tag.Commit();
  } catch (const std::exception& e) {
    out.failed = true;
    out.message = e.what();
    out.changes.clear();
  }
  return out;
}

// Returns false when the command must stop, with exitCode set: kExitOk after the help,
// UsageError's code for a bad command line. A lone "-" counts as an unknown option.
bool parse(const std::vector<std::string>& args, Options& o, std::vector<std::string>& paths,
           int& exitCode) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kRecodeHelp;
      exitCode = kExitOk;
      return false;
    } else if (a == "--from" || a.rfind("--from=", 0) == 0) {
      std::string name;
      if (a == "--from") {
        if (i + 1 >= args.size()) {
          exitCode = UsageError("recode", "--from needs a code page");
          return false;
        }
        name = args[++i];
      } else {
        // 7 is the length of "--from=", so "--from=cp1255" gives "cp1255".
        name = a.substr(7);
      }
      if (!CodePageFromName(name, o.from)) {
        exitCode = UsageError("recode", "unknown code page '" + name + "'");
        return false;
      }
      o.hasFrom = true;
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--dry-run" || a == "-n") {
      o.dryRun = true;
    } else if (a == "--json") {
      o.asJson = true;
    } else if (a == "--v1") {
      o.v1 = true;
    } else if (a == "-r" || a == "--recursive") {
      o.recursive = true;
    } else if (a == "--") {
      // Everything after "--" is a path, even names that begin with "-".
      paths.insert(paths.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (!a.empty() && a[0] == '-') {
      exitCode = UsageError("recode", "unknown option '" + a + "'");
      return false;
    } else {
      paths.push_back(a);
    }
  }
  if (paths.empty()) {
    exitCode = UsageError("recode", "no file or folder given");
    return false;
  }
  return true;
}

std::string percent(double confidence) {
  // Rounds to the nearest percent: 0.876 gives 88%, 0.874 gives 87%.
  return std::to_string(static_cast<int>(confidence * 100 + 0.5)) + "%";
}

}  // namespace

int RecodeCommand(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> paths;
  int exitCode = kExitOk;
  if (!parse(args, o, paths, exitCode)) return exitCode;

  std::vector<std::pair<std::string, std::string>> failures;
  // Paths that cannot be collected are told and make the exit status 1, but the remaining files
  // are still worked on.
  const std::vector<std::string> files = CollectFiles(paths, o.recursive, failures);
  bool failed = !failures.empty();
  for (const auto& [file, reason] : failures) ReportFailure(file, reason);

  // Every 8-bit byte is read as the Latin-1 character of the same number, so
  // that the stored bytes can be taken back exactly and read in the right code
  // page; frames nobody changes are written back as they were.
  const TCodePage userCodePage = AnsiCodePage();
  SetAnsiCodePage(TCodePage::cpISO8859_1);

  // One step per file per pass, two passes (scan and recode) without --from, so 5 files give 10
  // steps; step counts across both.
  TProgressLine progress(files.size() * (o.hasFrom ? 1 : 2));
  std::size_t step = 0;

  // Without --from: a first look at every file, so that the files of a folder
  // can speak for each other.
  std::vector<TCodePageGuess> guesses(files.size());
  std::vector<std::string> scanErrors(files.size());
  if (!o.hasFrom) {
    // Per parent folder, how many files on their own made a strong, non-Latin guess for each code
    // page.
    std::map<std::string, std::map<TCodePage, int>> folderVotes;
    std::vector<std::vector<std::string>> texts(files.size());
    ForEachFile<Scan>(
        files, fwReading, [&](std::size_t i) { return scanFile(files[i]); },
        [&](std::size_t i, Scan& scan) {
          progress.Show(++step, files[i]);
          scanErrors[i] = scan.error;
          texts[i] = std::move(scan.texts);
          const TCodePageGuess alone = GuessCodePage(texts[i]);
          if (alone.Found && !alone.Latin && alone.Confidence >= kStrongGuess)
            ++folderVotes[std::filesystem::path(files[i]).parent_path().string()][alone.CodePage];
        });
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::vector<TCodePage> hints;
      const auto& votes = folderVotes[std::filesystem::path(files[i]).parent_path().string()];
      int most = 0;
      TCodePage folderPage{};
      for (const auto& [cp, count] : votes) {
        // A tie keeps the code page met first in the map's order, since only a larger count
        // replaces it; with votes 1251:2 and 1255:3 the hint is 1255. A file's own vote is part of
        // its folder's count.
        if (count > most) most = count, folderPage = cp;
      }
      if (most > 0) hints.push_back(folderPage);
      // The locale's page, saved before the switch to ISO-8859-1, comes after the folder's.
      hints.push_back(userCodePage);
      guesses[i] = GuessCodePage(texts[i], hints);
    }
  }

  // What each file gets: nothing (plain ASCII, or Latin text), a failure told
  // without touching it, or a recoding from its code page.
  struct Plan {
    bool recode = false;
    TCodePage cp{};
    std::string failure;
  };
  std::vector<Plan> plans(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    Plan& plan = plans[i];
    plan.cp = o.from;
    plan.recode = true;
    if (o.hasFrom) continue;
    const TCodePageGuess& g = guesses[i];
    plan.recode = false;
    // A tag that could not be read fails without a recode attempt.
    if (!scanErrors[i].empty()) {
      plan.failure = scanErrors[i];
    } else if (!g.Found || (g.Latin && !o.force)) {
      // Nothing but ASCII, or text that already reads right everywhere.
    } else if (g.Confidence < kStrongGuess && !o.force) {
      plan.failure = "skipped: the guess is weak (" + g.Reason + ", code page " +
                     CodePageName(g.CodePage) + " at " + percent(g.Confidence) +
                     "); name the code page with --from, or use --force";
    } else {
      plan.recode = true;
      plan.cp = g.CodePage;
    }
  }

  json report = json::array();
  // A dry run asks the batch for reading only, since nothing is written.
  ForEachFile<Outcome>(
      files, o.dryRun ? fwReading : fwRewriting,
      [&](std::size_t i) {
        // Files not to recode are answered without opening them: a failure if the plan has one,
        // else an empty Outcome that prints nothing.
        if (!plans[i].recode) return Outcome{!plans[i].failure.empty(), plans[i].failure, {}};
        return recodeFile(files[i], plans[i].cp, o);
      },
      [&](std::size_t i, Outcome& out) {
        const std::string& file = files[i];
        const TCodePage cp = plans[i].cp;
        progress.Show(++step, file);
        // Failures go to standard error at once, in JSON mode too, and stay out of the report.
        if (out.failed) {
          progress.Finish();
          ReportFailure(file, out.message);
          failed = true;
          return;
        }
        if (out.changes.empty()) return;
        if (o.asJson) {
          json j;
          j["file"] = file;
          j["code_page"] = CodePageName(cp);
          j["guessed"] = !o.hasFrom;
          j["confidence"] = o.hasFrom ? 1.0 : guesses[i].Confidence;
          j["changes"] = json::array();
          for (const Change& c : out.changes)
            j["changes"].push_back(
                {{"frame", c.frame}, {"field", c.field}, {"old", c.oldText}, {"new", c.newText}});
          report.push_back(std::move(j));
          return;
        }
        // In text mode each file's lines end the progress line first; JSON output waits for the
        // end.
        progress.Finish();
        std::cout << file << ": " << (o.dryRun ? "would recode " : "recoded ") << out.changes.size()
                  << (out.changes.size() == 1 ? " text" : " texts") << " from code page "
                  << CodePageName(cp);
        if (!o.hasFrom) std::cout << " (guessed, " << percent(guesses[i].Confidence) << ")";
        std::cout << "\n";
        if (o.dryRun) {
          for (const Change& c : out.changes)
            std::cout << "  " << c.frame << " " << c.field << ": \"" << c.oldText << "\" -> \""
                      << c.newText << "\"\n";
        }
      });
  progress.Finish();
  // Indented by 2, non-ASCII kept as UTF-8, and invalid UTF-8 replaced instead of throwing.
  if (o.asJson) std::cout << report.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  // Restores the locale's page; no return comes between the switch and here.
  SetAnsiCodePage(userCodePage);
  return failed ? kExitFailed : kExitOk;
}

}  // namespace varlo::tools
