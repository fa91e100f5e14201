#pragma once

#include <stdexcept>
#include <string>

namespace varlo::tags {

// Every failure of the tag library. The message is the exact user-facing text;
// a failure of the system also keeps its error code (errno), else 0.
class EID3Error : public std::runtime_error {
 public:
  explicit EID3Error(const std::string& message, int systemError = 0)
      : std::runtime_error(message), systemError_(systemError) {}
  int SystemError() const { return systemError_; }

 private:
  int systemError_;
};

// Operations that reach a tag through a controller fail the same way without one.
inline void RequireController(const void* controller) {
  if (!controller) throw EID3Error("No controller specified");
}

// Why a tag that runs past the end of its file cannot be read, in numbers: a
// download or copy cut short is the usual cause.
inline std::string TruncatedTagReason(long long claimed, long long fileEnd) {
  return "the tag claims " + std::to_string(claimed) + " bytes but the file ends after " +
         std::to_string(fileEnd) + " bytes";
}

// The general exception of the component base, for the few errors the library
// raises outside its own error class (a bad identifier length).
class EComponentError : public std::runtime_error {
 public:
  explicit EComponentError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace varlo::tags
