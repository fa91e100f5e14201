// JSON written straight into text, laid out as nlohmann::json's dump with an
// indent of 2 lays it out (and with its replacement of bytes that are not
// UTF-8), so that a long listing costs no document in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varlo::tools {

// Whether text is UTF-8 as JSON takes it: no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool IsUtf8Text(std::string_view text);

class TJsonText {
 public:
  // Appends to out; depth is how many containers the first value is inside
  // (its indent), as for an element of an array printed elsewhere.
  explicit TJsonText(std::string& out, int depth = 0) : FOut(out), FBaseDepth(depth) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the object's next member, a word of printable ASCII that
  // needs no escape; its value follows.
  void Key(std::string_view name);
  void String(std::string_view text);
  void Int(std::int64_t value);
  void Bool(bool value);
  void Null();

 private:
  void beforeValue();
  void indent(std::size_t depth);
  void open(char bracket);
  void close(char bracket);

  std::string& FOut;
  int FBaseDepth;
  // Members or elements written so far, per open container.
  std::vector<int> FCounts;
  bool FAfterKey = false;
};

}  // namespace varlo::tools
