// A crafted tag on a temporary audio file, opened by a controller; and small
// helpers for the frame tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/controller.h"
#include "tags/id3_error.h"
#include "tags/text_codec.h"

namespace varlo::test {

struct TagFile {
  TempDir dir;
  std::string path;
  tags::TID3Controller tag;

  explicit TagFile(const Bytes& tagBytes, const std::string& name = "")
      : path(dir.File("a.mp3")), tag(name) {
    WriteFileBytes(path, Concat({tagBytes, FakeAudio()}));
    tag.SetFileName(path);
    tag.Open();
  }
  void Reopen() {
    tag.Close();
    tag.Open();
  }
  void CommitAndReopen() {
    tag.Commit();
    Reopen();
  }
  Bytes FileBytes() const { return ReadFileBytes(path); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    tag.Frames().GetFrameNames(names);
    return names;
  }
  template <class T>
  T* At(int i) {
    return i < tag.FrameCount() ? dynamic_cast<T*>(tag.Frames()[i]) : nullptr;
  }
};

// The bytes of the tag's first frame as written (header included), in 2.3 or
// 2.4 layout (10-byte header) or 2.2 (6-byte header).
inline Bytes FirstFrameBytes(const Bytes& file, int version) {
  const std::size_t start = 10, header = version == 2 ? 6 : 10;
  std::size_t size = 0;
  if (version == 2)
    size = (file[start + 3] << 16) | (file[start + 4] << 8) | file[start + 5];
  else if (version == 3)
    size = (std::size_t{file[start + 4]} << 24) | (file[start + 5] << 16) | (file[start + 6] << 8) |
           file[start + 7];
  else
    size = (file[start + 4] << 21) | (file[start + 5] << 14) | (file[start + 6] << 7) |
           file[start + 7];
  return Bytes(file.begin() + start, file.begin() + start + header + size);
}

inline std::u16string U(const char* utf8) { return tags::FromUtf8(utf8); }

// A caller's change to a frame read from the file: its encoding, which a commit
// chooses again. A commit's checks judge only frames so changed or made.
inline void Touch(tags::TID3Frame* frame) {
  frame->SetEncoding(frame->Encoding() == tags::ienISO_8859_1 ? tags::ienUTF_8
                                                               : tags::ienISO_8859_1);
}
inline void TouchAll(tags::TID3Controller& tag) {
  for (int i = 0; i < tag.FrameCount(); ++i) Touch(tag.Frames()[i]);
}

inline Bytes Utf16LE(const std::u16string& text, bool bom = true) {
  Bytes b;
  if (bom) b = {0xFF, 0xFE};
  for (char16_t c : text) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return b;
}

inline Bytes Utf16BE(const std::u16string& text) {
  Bytes b;
  for (char16_t c : text) {
    b.push_back(static_cast<std::uint8_t>(c >> 8));
    b.push_back(static_cast<std::uint8_t>(c));
  }
  return b;
}

inline std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const tags::EID3Error& e) {
    return e.what();
  }
  return "";
}

// Every write version with every forced encoding (2.2 and 2.3 fold the two
// 2.4-only encodings into UTF-16).
struct WriteSetting {
  int version;
  tags::TID3ForceEncoding encoding;
};
inline std::vector<WriteSetting> AllWriteSettings() {
  std::vector<WriteSetting> all;
  for (int v : {2, 3, 4})
    for (auto e :
         {tags::ifeISO_8859_1, tags::ifeUTF_16, tags::ifeUTF_16BE, tags::ifeUTF_8, tags::ifeAuto})
      all.push_back({v, e});
  return all;
}

// Hebrew "shalom" in UTF-8, and in Windows-1255, the library's single-byte
// code page, which the tests fix for their lifetime.
inline const char* kShalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
inline const Bytes kShalom1255 = {0xF9, 0xEC, 0xE5, 0xED};

class Hebrew1255 {
 public:
  Hebrew1255() : saved_(tags::AnsiCodePage()) {
    tags::SetAnsiCodePage(tags::TCodePage::cpWindows1255);
  }
  ~Hebrew1255() { tags::SetAnsiCodePage(saved_); }

 private:
  tags::TCodePage saved_;
};

}  // namespace varlo::test
