// The settings file's INI text held in memory: sections and keys in the order
// they were first written, matched without regard to letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "tags/text_codec.h"

namespace varlo::player {

// Every failure of the settings storage. The message is the user-facing text.
class ESettingsError : public std::runtime_error {
 public:
  explicit ESettingsError(const std::string& message) : std::runtime_error(message) {}
};

// How the file's bytes hold the text. A byte-order mark chooses one of the
// Unicode forms; without one the text is in the single-byte code page.
enum TSettingsEncoding : std::uint8_t { seCodePage = 0, seUTF8 = 1, seUTF16LE = 2, seUTF16BE = 3 };

class TSettingsIniFile {
 public:
  struct TEntry {
    std::u16string Key;
    std::u16string Value;
    bool operator==(const TEntry& o) const { return Key == o.Key && Value == o.Value; }
  };
  struct TSection {
    std::u16string Name;
    std::vector<TEntry> Entries;
    bool operator==(const TSection& o) const { return Name == o.Name && Entries == o.Entries; }
  };

  explicit TSettingsIniFile(tags::TCodePage codePage = tags::AnsiCodePage())
      : FCodePage(codePage) {}

  // Replaces the content with what the file's bytes say. Never fails: lines
  // that are neither a section header nor "key=value" inside a section are
  // skipped, as are comments (";") and repeats of a key (the first one counts).
  void LoadFromBytes(const std::uint8_t* data, std::size_t size);
  void LoadFromBytes(const std::string& bytes);
  // False for bytes that no INI file holds: a NUL character, in the encoding
  // the bytes name. Such a file is some other file, not one to overwrite.
  static bool IsText(const std::string& bytes);
  // The file's bytes in Encoding(). Text that the code page cannot hold makes
  // the file UTF-8 with a byte-order mark instead, so that nothing turns into "?".
  std::string SaveToBytes() const;
  // The text form: "[section]", "key=value" lines and an empty line per section.
  std::u16string Text() const;

  TSettingsEncoding Encoding() const { return FEncoding; }
  void SetEncoding(TSettingsEncoding e) { FEncoding = e; }
  tags::TCodePage CodePage() const { return FCodePage; }

  const std::vector<TSection>& Sections() const { return FSections; }
  bool SectionExists(const std::u16string& section) const;
  // The keys of a section in file order; empty when there is no such section.
  std::vector<std::u16string> Keys(const std::u16string& section) const;
  // The value, or nullptr when the key is missing.
  const std::u16string* Find(const std::u16string& section, const std::u16string& key) const;
  std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& dflt) const;
  // A new key goes to the end of its section, a new section to the end of the
  // file. Raises ESettingsError for a name or value that the text form cannot
  // hold (a line break or a NUL, a key with "=" or starting with ";" or "[",
  // blanks around a name); nothing changes then. Blanks around a value are kept in
  // memory but do not survive the file.
  void WriteString(const std::u16string& section, const std::u16string& key,
                   const std::u16string& value);
  // Raises as WriteString would, without writing.
  static void CheckEntry(const std::u16string& section, const std::u16string& key,
                         const std::u16string& value);
  bool DeleteKey(const std::u16string& section, const std::u16string& key);
  bool EraseSection(const std::u16string& section);
  void Clear();

  // Same sections, keys and values in the same order (encoding aside).
  bool SameContent(const TSettingsIniFile& o) const { return FSections == o.FSections; }

 private:
  // Names as first written, matched without regard to letter case.
  struct TNoCaseHash {
    std::size_t operator()(const std::u16string& name) const noexcept;
  };
  struct TNoCaseEqual {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
      return tags::SameText(a, b);
    }
  };
  using TIndex = std::unordered_map<std::u16string, std::size_t, TNoCaseHash, TNoCaseEqual>;
  int sectionIndex(const std::u16string& section) const;
  std::size_t addSection(std::u16string name);
  void setValue(std::size_t section, std::u16string key, std::u16string value, bool replace);
  void parse(const std::u16string& text);

  tags::TCodePage FCodePage;
  TSettingsEncoding FEncoding = seCodePage;
  std::vector<TSection> FSections;
  // Names to positions, one key index per section.
  TIndex FSectionIndex;
  std::vector<TIndex> FKeyIndex;
};

}  // namespace varlo::player
