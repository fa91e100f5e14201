/*
 * Implements the convert command, which rewrites a file's ID3v2 tag in version 2.3 or 2.4.
 * ConvertCommand parses the options and file names, then hands each file to ForEachFile. The first
 * callback checks the path and runs convertFile, collecting its report and any exception text in a
 * Converted value. The second callback prints that value, reports failures and advances the
 * progress line. convertFile compares the tag's frame objects before and after ChangeToVersion to
 * sort each old frame into translated, kept or left out.
 */
#include "version_convert.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "command_line.h"
#include "file_batch.h"
#include "tags/controller.h"
#include "tags/id3_error.h"
#include "tags/text_frames.h"

using namespace varlo::tags;

namespace varlo::tools {

const char* const kConvertHelp = R"(Usage: varlo-tag convert --to 2.3|2.4 [--dry-run] [--] FILE...

Rewrite the ID3v2 tag of each file in another version, for players that read
only one. For each file a line says what happens, then which frames are
translated and which frames the new version cannot hold and so are left out.
Translated are: the 2.4 recording time TDRC from or into TYER, TDAT and TIME,
as far as the date goes (a year alone stays a year; no day or time is made up);
the original release time TDOR from or into TORY; the people lists TIPL and
TMCL into one IPLS, and IPLS into TIPL. Every other frame keeps its content; a
frame that holds several values keeps them in 2.4 and joins them with "/" in
2.3.

Options:
  --to VERSION   2.3 or 2.4
  --dry-run      only print what would happen; no file changes
  --help         show this text

A file whose tag already has that version, or that has no ID3v2 tag, is left as
it is and says so. Each file is rewritten beside itself and replaced in one
step, so a failure leaves it as it was.

Exit status: 0 when every file succeeded; 1 when some file failed (each named on
standard error with the reason, and left as it was); 2 when the command line is wrong.
)";

namespace {

// What a frame of one version becomes in the other.
const std::set<std::pair<std::string, std::string>> kTranslations = {
    {"TYER", "TDRC"}, {"TDAT", "TDRC"}, {"TIME", "TDRC"}, {"TORY", "TDOR"},
    {"TYE", "TDRC"},  {"TDA", "TDRC"},  {"TIM", "TDRC"},  {"TOR", "TDOR"},
    {"TDRC", "TYER"}, {"TDRC", "TDAT"}, {"TDRC", "TIME"}, {"TDOR", "TORY"},
    {"TIPL", "IPLS"}, {"TMCL", "IPLS"}, {"IPLS", "TIPL"}, {"IPL", "TIPL"},
};

// How much of a timestamp TDAT and TIME need to have gone into it: the day,
// then the minute.
std::size_t precisionNeeded(const std::string& id) {
  // ID3v2.4 timestamps follow ISO 8601, so 10 characters is "YYYY-MM-DD" and 16 is
  // "YYYY-MM-DDTHH:MM"; any other source id needs length 0, so it always passes.
  if (id == "TDAT" || id == "TDA") return 10;
  if (id == "TIME" || id == "TIM") return 16;
  return 0;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string all;
  // An empty list gives an empty string, so callers print "-" in its place.
  for (const std::string& id : ids) all += (all.empty() ? "" : ", ") + id;
  return all;
}

std::string whyNotAFile(const std::string& path) {
  struct stat st {};
  // A missing file gets a short wording; any other stat error uses the system's message text.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "Not a regular file";
  // Empty means a regular file; the caller treats any non-empty result as the failure reason.
  return {};
}

// Says in out what converting one file does and, unless dryRun, does it.
void convertFile(const std::string& path, TID3Version target, bool dryRun, std::ostream& out) {
  TID3Controller tag;
  tag.SetFileName(path);
  tag.Open();
  const char* name = target == ive2_3 ? "2.3" : "2.4";
  // Both early returns happen before any change, so such files are never committed.
  if (!tag.Header().HasTag()) {
    out << path << ": no ID3v2 tag; left as it is\n";
    return;
  }
  const TID3Version from = tag.Version();
  if (from == target) {
    out << path << ": already version " << name << "; left as it is\n";
    return;
  }
  // Frame pointers and their ids under the old version are taken before conversion. Afterwards the
  // pointers tell which frame objects survived, and the ids keep the names as they were in the
  // source version.
  std::vector<TID3Frame*> before;
  std::vector<std::string> beforeIds;
  for (int i = 0; i < tag.FrameCount(); ++i) {
    before.push_back(tag.Frames()[i]);
    beforeIds.push_back(tag.Frames()[i]->FrameIDTextFor(from));
  }
  tag.ChangeToVersion(target);
  // The frames the conversion made, and the lists of people it merged into
  // one that was there.
  std::map<std::string, TID3Frame*> added;
  std::set<std::string> present;
  for (int i = 0; i < tag.FrameCount(); ++i) {
    TID3Frame* f = tag.Frames()[i];
    present.insert(f->FrameIDTextFor(target));
    // Any frame whose pointer was not there before counts as made by the conversion. emplace keeps
    // the first frame if two new frames share an id.
    if (std::find(before.begin(), before.end(), f) == before.end())
      added.emplace(f->FrameIDTextFor(target), f);
  }
  const auto carriedInto = [&](const std::string& from, const std::string& to) {
    if (!kTranslations.count({from, to})) return false;
    // People lists may be merged into a frame that already existed, so being present under the
    // target id is enough.
    if (to == "IPLS" || to == "TIPL") return present.count(to) > 0;
    auto it = added.find(to);
    if (it == added.end()) return false;
    auto* text = dynamic_cast<TID3CustomTextFrame*>(it->second);
    // Frames other than custom text frames count as carried. For example, TDAT becoming TDRC
    // "2001" has length 4, which is less than 10, so TDAT is reported as left out rather than
    // translated.
    return !text || text->Text().size() >= precisionNeeded(from);
  };
  std::vector<std::string> translated, leftOut;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // A surviving frame object was kept as it is, not replaced by a translation.
    if (tag.Frames().IndexOf(before[i]) >= 0) {
      // Kept, but without an identifier in the new version it is not written.
      if (before[i]->FrameIDTextFor(target).size() != 4 || before[i]->FlagsBroken())
        leftOut.push_back(beforeIds[i]);
      continue;
    }
    bool counterpart = false;
    // Every id in the converted tag is tried as a destination, and one match is enough to call the
    // frame translated.
    for (const std::string& id : present) counterpart |= carriedInto(beforeIds[i], id);
    (counterpart ? translated : leftOut).push_back(beforeIds[i]);
  }
  std::vector<std::string> addedIds;
  for (const auto& [id, frame] : added) addedIds.push_back(id);
  // Said once the file is written: a failed commit has converted nothing.
  if (!dryRun) tag.Commit();
  // Since convertFile prints only after Commit, a commit that throws leaves nothing but the
  // failure to report.
  out << path << ": " << (dryRun ? "would convert" : "converted") << " version 2."
      << (from == ive2_2   ? 2
          : from == ive2_3 ? 3
                           : 4)
      << " to " << name << "\n";
  // The translated line appears if either side has entries, with "-" standing for an empty side.
  if (!translated.empty() || !addedIds.empty())
    out << "  translated: " << (translated.empty() ? "-" : joined(translated)) << " -> "
        << (addedIds.empty() ? "-" : joined(addedIds)) << "\n";
  if (!leftOut.empty()) out << "  left out: " << joined(leftOut) << "\n";
}

}  // namespace

int ConvertCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::string to;
  bool dryRun = false, options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // After "--", every argument is a file, even one starting with "-"; a lone "-" is a file in
    // any case.
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      std::cout << kConvertHelp;
      return kExitOk;
    } else if (options && a == "--dry-run") {
      dryRun = true;
    } else if (options && a == "--to") {
      if (i + 1 >= args.size()) return UsageError("convert", "--to needs 2.3 or 2.4");
      // The next argument is taken whatever it looks like; it is checked against 2.3 and 2.4 only
      // after the loop, and a later --to overrides an earlier one.
      to = args[++i];
    } else if (options && a.rfind("--to=", 0) == 0) {
      to = a.substr(5);
    } else if (options && a.size() > 1 && a[0] == '-') {
      return UsageError("convert", "unknown option '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (to != "2.3" && to != "2.4") return UsageError("convert", "--to needs 2.3 or 2.4");
  if (files.empty()) return UsageError("convert", "needs at least one file");
  const TID3Version target = to == "2.3" ? ive2_3 : ive2_4;
  struct Converted {
    std::string out, failure;
  };
  bool ok = true;
  TProgressLine progress(files.size());
  ForEachFile<Converted>(
      files, dryRun ? fwReading : fwRewriting,
      [&](std::size_t i) {
        Converted c;
        // Checking first gives missing paths and directories a plain reason instead of whatever
        // opening them would throw.
        if (const std::string why = whyNotAFile(files[i]); !why.empty()) {
          c.failure = why;
          return c;
        }
        std::ostringstream out;
        try {
          convertFile(files[i], target, dryRun, out);
        } catch (const std::exception& e) {
          c.failure = e.what();
        }
        c.out = out.str();
        return c;
      },
      [&](std::size_t i, Converted& c) {
        // Progress is finished before any report or failure is printed.
        if (!c.out.empty() || !c.failure.empty()) progress.Finish();
        std::cout << c.out;
        if (!c.failure.empty()) {
          ReportFailure(files[i], c.failure);
          ok = false;
        }
        progress.Show(i + 1, files[i]);
      });
  progress.Finish();
  // Returns 1 if any file failed, even when the others converted.
  return ok ? kExitOk : kExitFailed;
}

}  // namespace varlo::tools
