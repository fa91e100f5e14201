// Work on many files at once: the files are shared among enough threads to
// keep every core busy and the disk's waits overlapping (each rewrite waits
// for its file to reach the disk), while what each file has to say comes out
// on the calling thread in the order the files were named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varlo::tools {

// What the work on a file waits for: the processor only (a read, which takes
// a thread per core), or the disk too (a rewrite, which waits for its file to
// reach the disk, so that more threads keep the cores busy meanwhile).
enum TFileWork : std::uint8_t { fwReading = 0, fwRewriting = 1 };

// Calls work(i) for every file on worker threads, and report(i) on the calling
// thread in the order of i once work(i) has returned. Two entries that name
// one file (a repeated name, another link) are never rewritten at once: the
// later one starts when the earlier is done. An exception from work comes out of the
// call at that file's report, after the other threads have stopped.
void RunForEachFile(const std::vector<std::string>& files, TFileWork kind,
                    const std::function<void(std::size_t)>& work,
                    const std::function<void(std::size_t)>& report);

// The same with a result per file, handed to report and then freed.
template <typename Result>
void ForEachFile(const std::vector<std::string>& files, TFileWork kind,
                 const std::function<Result(std::size_t)>& work,
                 const std::function<void(std::size_t, Result&)>& report) {
  std::vector<std::optional<Result>> results(files.size());
  RunForEachFile(
      files, kind, [&](std::size_t i) { results[i] = work(i); },
      [&](std::size_t i) {
        report(i, *results[i]);
        results[i].reset();
      });
}

}  // namespace varlo::tools
