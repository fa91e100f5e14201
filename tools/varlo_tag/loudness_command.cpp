/*
 * Measures the loudness of MP3 files on worker threads and writes ReplayGain TXXX frames from the
 * main thread. Options are parsed, files are collected and grouped: one group per folder with
 * --album, otherwise one group per file. Each worker takes the next index from an atomic counter,
 * decodes and measures that file outside the lock, then stores the result in its TJob under the
 * mutex and signals. The main thread goes through the groups in order, waits for every file of a
 * group, works out the album figures, prints and tags each file, then frees the group's meters.
 * Album rows come after all file rows.
 */
#include "loudness_command.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "command_line.h"
#include "common_frames.h"
#include "loudness_meter.h"
#include "tags/controller.h"
#include "tags/text_codec.h"
#include "tags/user_url_frames.h"

using namespace varlo::tags;

namespace varlo::tools {

const char* const kLoudnessHelp =
    R"(Usage: varlo-tag loudness [--album] [--dry-run] [-r] [--] FILE...

Measure the loudness of each MP3 file (EBU R128 integrated loudness and true
peak, as ReplayGain 2.0 asks, with its reference of -18 LUFS) and write its
ReplayGain tags as TXXX frames: REPLAYGAIN_TRACK_GAIN ("-6.54 dB", the gain
that brings the track to the reference) and REPLAYGAIN_TRACK_PEAK ("0.988831",
the true peak as a fraction of full scale). With --album also
REPLAYGAIN_ALBUM_GAIN and REPLAYGAIN_ALBUM_PEAK, the files of each folder
measured together as one album.

A frame of the same name, in any letter case, gets the new value; every other
frame, the audio and the ID3v1 tag stay byte for byte. A file without a tag
gets a version 2.4 tag. The tag is rewritten in place where its padding
allows; otherwise the file is rebuilt beside itself and replaced in one step,
so a failure leaves it as it was. Files are measured on every core.

Options:
  --album      also the album gain and peak, per folder
  --dry-run    measure and print; no file changes
  -r           walk folders for MP3 files
  --help       show this text

Prints a table with each file's loudness, gain and peak, then each album's;
on a terminal a progress line shows how far it has gone.

Exit status: 0 when every file was measured (and tagged); 1 when some file
failed (named on standard error with the reason, and left as it was); 2 when
the command line is wrong.
)";

namespace {

constexpr const char* kTrackGain = "REPLAYGAIN_TRACK_GAIN";
constexpr const char* kTrackPeak = "REPLAYGAIN_TRACK_PEAK";
constexpr const char* kAlbumGain = "REPLAYGAIN_ALBUM_GAIN";
constexpr const char* kAlbumPeak = "REPLAYGAIN_ALBUM_PEAK";

struct TOptions {
  bool Album = false;
  bool DryRun = false;
  bool Recursive = false;
  std::vector<std::string> Paths;
};

// One file's measurement, made by a worker and taken up by the main thread.
struct TJob {
  std::string File;
  // The measurement, kept while its album is still to be measured.
  std::unique_ptr<TLoudness> Loudness;
  double Lufs = 0;
  double Peak = 0;
  std::string Error;
  bool Done = false;
};

// As ReplayGain readers expect them: two decimals and "dB", six decimals.
std::string gainText(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f dB", db);
  return text;
}

// For example, 0.9888314 gives "0.988831".
std::string peakText(double peak) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", peak);
  return text;
}

// The decoder's reasons name the file, which the report names already.
std::string withoutName(std::string reason, const std::string& file) {
  if (reason.rfind(file, 0) == 0) {
    reason.erase(0, file.size());
    reason.erase(0, reason.find_first_not_of(": "));
    return reason;
  }
  for (std::size_t at; (at = reason.find(file)) != std::string::npos;)
    reason.replace(at, file.size(), "the file");
  return reason;
}

// Compares the frame's description to an ASCII tag name through tags::SameText, which lets the
// name match in any letter case.
bool sameName(const std::u16string& description, const char* name) {
  return tags::SameText(description, tags::FromUtf8(name));
}

// Gives each named TXXX frame its value: the first frame of that name (in any
// case) keeps its place and its name's case, further ones go, and a missing
// one is added. Commits only when something changed.
void writeGains(const std::string& file,
                const std::vector<std::pair<const char*, std::string>>& values) {
  TID3Controller tag;
  tag.SetFileName(file);
  tag.Open();
  bool changed = false;
  for (const auto& [name, value] : values) {
    TID3UserFrame* keep = nullptr;
    std::vector<TID3Frame*> extra;
    for (int i = 0; i < tag.FrameCount(); ++i) {
      auto* user = dynamic_cast<TID3UserFrame*>(tag.Frames()[i]);
      if (!user || !sameName(user->Description(), name)) continue;
      if (keep)
        extra.push_back(user);
      else
        keep = user;
    }
    for (TID3Frame* f : extra) tag.DestroyFrame(f);
    // Removing duplicates counts as a change even when the kept value already matches.
    changed = changed || !extra.empty();
    const std::u16string text = tags::FromUtf8(value);
    if (!keep) {
      keep = static_cast<TID3UserFrame*>(tag.AddFrame(fiUserText));
      keep->SetDescription(tags::FromUtf8(name));
    } else if (keep->Value() == text && keep->Values().size() == 1) {
      continue;
    }
    keep->SetValue(text);
    // The encoding is chosen from the description and value together, so that every character of
    // both can be stored.
    ChooseEncodingFor(keep, keep->Description() + text);
    changed = true;
  }
  if (!changed) return;
  // Unicode encodings already on other frames are kept as they are when the tag is written.
  tag.SetKeepUnicodeEncodings(true);
  tag.Commit();
}

void printHeader(bool dryRun) {
  std::cout << "    LUFS       Gain      Peak  File"
            << (dryRun ? "  (dry run: no file changes)" : "") << "\n";
}

// The columns line up under printHeader. For example, -11.46 LUFS with a peak of 0.988831 gives "
// -11.46   -6.54 dB  0.988831  " followed by the file name, because the gain is -18 - (-11.46) =
// -6.54.
std::string row(double lufs, double peak, const std::string& what) {
  char text[96];
  std::snprintf(text, sizeof text, "%8.2f  %+6.2f dB  %8.6f  ", lufs, ReplayGainFor(lufs), peak);
  return text + what;
}

// Returns -1 after printing help, which the caller turns into a success exit. It returns a usage
// error's code for an unknown option or when no path is given. After "--" every argument is a
// path, and a lone "-" is always taken as a path.
int parse(const std::vector<std::string>& args, TOptions& o) {
  bool options = true;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      std::cout << kLoudnessHelp;
      return -1;
    } else if (options && a == "--album") {
      o.Album = true;
    } else if (options && (a == "--dry-run" || a == "-n")) {
      o.DryRun = true;
    } else if (options && a == "-r") {
      o.Recursive = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return UsageError("loudness", "unknown option '" + a + "'");
    } else {
      o.Paths.push_back(a);
    }
  }
  if (o.Paths.empty()) return UsageError("loudness", "no file given");
  return kExitOk;
}

}  // namespace

int LoudnessCommand(const std::vector<std::string>& args) {
  TOptions o;
  // A negative result means help was printed, so the command exits with success without measuring
  // anything.
  if (const int parsed = parse(args, o); parsed != kExitOk) return parsed < 0 ? kExitOk : parsed;
  std::vector<std::pair<std::string, std::string>> failures;
  const std::vector<std::string> files = CollectFiles(o.Paths, o.Recursive, failures);
  // Paths that cannot be collected are reported, and the run goes on with the rest.
  for (const auto& [file, reason] : failures) ReportFailure(file, reason);
  bool failed = !failures.empty();
  if (files.empty()) return kExitFailed;

  // Albums are the files of one folder, in the order the folder first comes.
  std::vector<std::vector<std::size_t>> groups;
  std::map<std::string, std::size_t> groupOf;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Without --album the key is the file's own index, so every group holds exactly one file and
    // album figures are never computed. The map only finds a group's index; the groups vector
    // keeps the order in which each folder first appears.
    const std::string key =
        o.Album ? std::filesystem::path(files[i]).parent_path().string() : std::to_string(i);
    const auto [it, added] = groupOf.emplace(key, groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(i);
  }

  // Only the mutex guards jobs, measuredCount and lastMeasured. The counter next hands each index
  // to exactly one worker.
  std::vector<TJob> jobs(files.size());
  std::mutex mutex;
  std::condition_variable doneOne;
  std::atomic<std::size_t> next{0};
  // Under the mutex: how many are measured, and the last.
  std::size_t measuredCount = 0;
  std::string lastMeasured;
  const auto work = [&] {
    // Decoding runs without the lock, so several files are measured at once. The lock is only held
    // to publish the result.
    for (std::size_t i; (i = next++) < jobs.size();) {
      auto loudness = std::unique_ptr<TLoudness>();
      std::string error;
      try {
        loudness = std::make_unique<TLoudness>(files[i]);
      } catch (const std::exception& e) {
        error = withoutName(e.what(), files[i]);
      }
      std::lock_guard<std::mutex> lock(mutex);
      TJob& job = jobs[i];
      job.File = files[i];
      job.Error = error;
      if (loudness) {
        job.Lufs = loudness->Lufs();
        job.Peak = loudness->Peak();
        // Only an album's own measurement needs the whole of it.
        if (o.Album) job.Loudness = std::move(loudness);
      }
      job.Done = true;
      ++measuredCount;
      lastMeasured = files[i];
      doneOne.notify_all();
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  // Starts no more threads than there are files. Because files is not empty here, at least one
  // thread is started.
  for (unsigned w = 0; w < std::min<std::size_t>(cores, files.size()); ++w)
    workers.emplace_back(work);

  TProgressLine progress(files.size());
  printHeader(o.DryRun);
  std::vector<std::string> albumRows;
  for (const std::vector<std::size_t>& group : groups) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      for (std::size_t i : group) {
        // The predicate runs at every wake-up, so the progress line is refreshed each time any
        // file finishes. Files of later groups may finish early, but their results simply wait in
        // their jobs.
        doneOne.wait(lock, [&] {
          progress.Show(measuredCount, lastMeasured);
          return jobs[i].Done;
        });
      }
    }
    std::vector<const TLoudness*> measured;
    double albumPeak = 0;
    for (std::size_t i : group) {
      // Failed and silent files take no part in the album loudness or the album peak.
      if (jobs[i].Loudness && std::isfinite(jobs[i].Lufs)) {
        measured.push_back(jobs[i].Loudness.get());
        albumPeak = std::max(albumPeak, jobs[i].Peak);
      }
    }
    // With no measured file, LufsOfAll gives -infinity, and the isfinite check below then leaves
    // out the album tags.
    const double albumLufs = o.Album ? TLoudness::LufsOfAll(measured) : 0;
    progress.Finish();
    for (std::size_t i : group) {
      TJob& job = jobs[i];
      // A file that decoded without error but was all silence has an integrated loudness of
      // -infinity. It is reported as a failure and left untagged.
      if (job.Error.empty() && !std::isfinite(job.Lufs))
        job.Error = "only silence: no gain to give; left as it is";
      if (!job.Error.empty()) {
        ReportFailure(job.File, job.Error);
        failed = true;
        continue;
      }
      std::cout << row(job.Lufs, job.Peak, job.File) << "\n";
      if (o.DryRun) continue;
      std::vector<std::pair<const char*, std::string>> values = {
          {kTrackGain, gainText(ReplayGainFor(job.Lufs))}, {kTrackPeak, peakText(job.Peak)}};
      if (o.Album && std::isfinite(albumLufs)) {
        values.emplace_back(kAlbumGain, gainText(ReplayGainFor(albumLufs)));
        values.emplace_back(kAlbumPeak, peakText(albumPeak));
      }
      try {
        writeGains(job.File, values);
      } catch (const std::exception& e) {
        ReportFailure(job.File, e.what());
        failed = true;
      }
    }
    if (o.Album && !measured.empty()) {
      std::string folder = std::filesystem::path(files[group.front()]).parent_path().string();
      // A file named without a folder has an empty parent path, which is shown as ".".
      if (folder.empty()) folder = ".";
      albumRows.push_back(row(albumLufs, albumPeak,
                              folder + "/ (album of " + std::to_string(measured.size()) + ")"));
    }
    // Frees the group's meters once its album figure is known, so at most one album's meters are
    // held at a time.
    for (std::size_t i : group) jobs[i].Loudness.reset();
  }
  // Every job is done by now, because each group was waited for, so the joins return as soon as
  // the workers leave their loops.
  for (std::thread& w : workers) w.join();
  progress.Finish();
  for (const std::string& row : albumRows) std::cout << row << "\n";
  return failed ? kExitFailed : kExitOk;
}

}  // namespace varlo::tools
