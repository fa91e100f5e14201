#include "file_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace varlo::tools {

namespace {

// Threads per core for rewrites: a rewrite spends most of its time waiting for
// the disk to have the file, and the file system gathers the waits of many
// into one.
constexpr unsigned kRewritesPerCore = 4;
constexpr unsigned kMostThreads = 16;
// Files a thread takes at a time: reads are short, and waking the reporting
// thread for each would cost as much as the read.
constexpr std::size_t kReadsPerTake = 16;
// How far the workers may run ahead of the reports, in takes per thread, so
// that the results waiting to be told stay few.
constexpr std::size_t kTakesAhead = 8;

unsigned threadCount(std::size_t files, TFileWork kind) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned perCore = kind == fwRewriting ? kRewritesPerCore : 1;
  return static_cast<unsigned>(
      std::min<std::size_t>(files, std::min(kMostThreads, cores * perCore)));
}

// For each entry, the entry before it that names the same file, or -1.
std::vector<std::ptrdiff_t> earlierSameFile(const std::vector<std::string>& files) {
  std::vector<std::ptrdiff_t> earlier(files.size(), -1);
  std::map<std::pair<dev_t, ino_t>, std::size_t> seen;
  for (std::size_t i = 0; i < files.size(); ++i) {
    struct stat st {};
    if (::stat(files[i].c_str(), &st) != 0) continue;
    const auto [it, added] = seen.try_emplace({st.st_dev, st.st_ino}, i);
    if (!added) {
      earlier[i] = static_cast<std::ptrdiff_t>(it->second);
      it->second = i;
    }
  }
  return earlier;
}

}  // namespace

void RunForEachFile(const std::vector<std::string>& files, TFileWork kind,
                    const std::function<void(std::size_t)>& work,
                    const std::function<void(std::size_t)>& report) {
  const std::size_t count = files.size();
  const unsigned threads = threadCount(count, kind);
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      report(i);
    }
    return;
  }
  // Reads of one file may go at once; rewrites of it may not.
  const std::vector<std::ptrdiff_t> earlier =
      kind == fwRewriting ? earlierSameFile(files) : std::vector<std::ptrdiff_t>(count, -1);
  std::vector<char> awaited(count, 0);
  for (const std::ptrdiff_t e : earlier)
    if (e >= 0) awaited[static_cast<std::size_t>(e)] = 1;
  const std::size_t take = kind == fwReading ? kReadsPerTake : 1;
  const std::size_t ahead = kTakesAhead * take * threads;
  std::mutex mutex;
  // The reporting thread waits on the one, the workers on the other.
  std::condition_variable reportable, workable;
  std::vector<char> done(count, 0);
  std::vector<std::exception_ptr> errors(count);
  std::size_t next = 0;
  std::size_t reported = 0;
  bool stopping = false;

  const auto worker = [&] {
    for (;;) {
      std::size_t first, last;
      {
        std::unique_lock<std::mutex> lock(mutex);
        workable.wait(lock, [&] { return stopping || next >= count || next < reported + ahead; });
        if (stopping || next >= count) return;
        first = next;
        last = next = std::min(count, next + take);
      }
      for (std::size_t i = first; i < last; ++i) {
        if (earlier[i] >= 0) {
          // Taken in order, so the earlier entry is done or under way.
          std::unique_lock<std::mutex> lock(mutex);
          workable.wait(lock, [&] { return stopping || done[earlier[i]] != 0; });
          if (stopping) return;
        }
        std::exception_ptr error;
        try {
          work(i);
        } catch (...) {
          error = std::current_exception();
        }
        {
          std::lock_guard<std::mutex> lock(mutex);
          errors[i] = error;
          done[i] = 1;
        }
        if (awaited[i]) workable.notify_all();
      }
      reportable.notify_one();
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  const auto stopAll = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    workable.notify_all();
    for (std::thread& t : pool) t.join();
    pool.clear();
  };
  try {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::size_t i = 0; i < count; ++i) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        reportable.wait(lock, [&] { return done[i] != 0; });
      }
      if (errors[i]) std::rethrow_exception(errors[i]);
      report(i);
      bool room;
      {
        std::lock_guard<std::mutex> lock(mutex);
        reported = i + 1;
        room = next < count && next == reported - 1 + ahead;
      }
      if (room) workable.notify_all();
    }
  } catch (...) {
    stopAll();
    throw;
  }
  stopAll();
}

}  // namespace varlo::tools
