// The settings storage: the settings file as an INI file on disk, reached by
// value paths ("frmMP3Player\Panel1_Visible"), kept in memory, reloaded when
// the file changes and written back whole after each change or update.
#pragma once

#include <cstdint>
#include <string>

#include "settings_ini_file.h"
#include "settings_values.h"

struct stat;

namespace varlo::player {

enum TReadStatus : std::uint8_t { rsMissing = 0, rsRead = 1, rsInvalid = 2 };

// For the user-interface thread only; processes are kept apart by a file lock.
class TSettingsStorage {
 public:
  // The name is made absolute now, so that a later change of folder does not move the file.
  explicit TSettingsStorage(const std::string& fileName);
  TSettingsStorage(const TSettingsStorage&) = delete;
  TSettingsStorage& operator=(const TSettingsStorage&) = delete;
  ~TSettingsStorage();

  const std::string& FileName() const { return FFileName; }

  // True while the file is marked read-only (no write permission, for anyone
  // or for us): writes are then ignored and the file is never replaced.
  bool ReadOnly();
  // The system's error code of the last failed write, 0 after a good one. A
  // failed write leaves the file as it was and raises nothing.
  int LastWriteError() const { return FLastWriteError; }
  // A file that is no settings file (binary data, or larger than 16 MiB) is
  // set aside as "<name>.bad" (".bad.2", ... when taken) and the settings
  // start afresh; this says so, for the window to show once. Empty when none.
  // When it cannot be set aside, reads raise ESettingsError and nothing is written.
  const std::string& LoadProblem() const { return FLoadProblem; }
  void ClearLoadProblem() { FLoadProblem.clear(); }

  // An update bracket: opening the outermost one reloads the file if it
  // changed; closing it writes the file once if anything changed. Changes
  // outside a bracket are written at once. Reads inside a bracket never reload.
  void BeginUpdate();
  void EndUpdate() noexcept;
  bool Updating() const { return FUpdateCount > 0; }

  // The content as last loaded or changed (reloaded first when not updating).
  const TSettingsIniFile& Ini();

  // Failures to read the file (no access, not a plain file) raise
  // ESettingsError from every read and from opening a bracket; nothing is
  // written then. Reads below return rsMissing when the key is missing,
  // rsInvalid when its value does not convert; out is set only for rsRead.
  // The Read forms give dflt in both cases.
  bool ValueExists(const std::u16string& path);
  void DeleteValue(const std::u16string& path);
  // Erases the section that path names (the part before its last backslash
  // is not split off: "frmMP3Player\LabelPropertiesForm_Font").
  void EraseSection(const std::u16string& section);

  TReadStatus TryReadString(const std::u16string& path, std::u16string& out);
  std::u16string ReadString(const std::u16string& path, const std::u16string& dflt);
  void WriteString(const std::u16string& path, const std::u16string& value);

  TReadStatus TryReadInteger(const std::u16string& path, int& out);
  int ReadInteger(const std::u16string& path, int dflt);
  void WriteInteger(const std::u16string& path, int value);

  TReadStatus TryReadBoolean(const std::u16string& path, bool& out);
  bool ReadBoolean(const std::u16string& path, bool dflt);
  void WriteBoolean(const std::u16string& path, bool value);

  TReadStatus TryReadColor(const std::u16string& path, TColor& out);
  TColor ReadColor(const std::u16string& path, TColor dflt);
  void WriteColor(const std::u16string& path, TColor value);

  TReadStatus TryReadFourIntegers(const std::u16string& path, TFourIntegers& out);
  TFourIntegers ReadFourIntegers(const std::u16string& path, const TFourIntegers& dflt);
  void WriteFourIntegers(const std::u16string& path, const TFourIntegers& value);

  // A font's values lie in the section that path names: Charset, Color,
  // Height, Name, Orientation, Pitch, Size, then the section path + "\Style"
  // with fsBold, fsItalic, fsUnderline and fsStrikeOut, then Quality. Reading
  // assigns each value present, in that order, and stops at the first that
  // does not convert (rsInvalid); rsMissing when none is present.
  TReadStatus TryReadFont(const std::u16string& path, TFontRecord& font);
  void WriteFont(const std::u16string& path, const TFontRecord& font);

 private:
  struct TStamp {
    bool Exists = false;
    std::uint64_t Dev = 0, Ino = 0;
    std::int64_t Size = 0, MtimeSec = 0, MtimeNsec = 0;
    bool operator==(const TStamp& o) const {
      return Exists == o.Exists && Dev == o.Dev && Ino == o.Ino && Size == o.Size &&
             MtimeSec == o.MtimeSec && MtimeNsec == o.MtimeNsec;
    }
  };

  static TStamp stampOf(const struct stat& st);
  void refresh();
  void load();
  void setAside(const std::string& reason);
  void setEmpty();
  void flush() noexcept;
  const std::u16string* find(const std::u16string& path);
  void put(const std::u16string& path, const std::u16string& value);
  template <typename T, typename Parse>
  TReadStatus tryRead(const std::u16string& path, T& out, Parse parse);

  std::string FFileName;
  TSettingsIniFile FIni;
  TStamp FStamp;
  bool FLoaded = false;
  bool FReadOnly = false;
  bool FModified = false;
  int FUpdateCount = 0;
  int FLastWriteError = 0;
  std::string FLoadProblem;
};

// Holds an update bracket open for its lifetime.
class TSettingsUpdate {
 public:
  explicit TSettingsUpdate(TSettingsStorage& storage) : FStorage(storage) {
    FStorage.BeginUpdate();
  }
  ~TSettingsUpdate() { FStorage.EndUpdate(); }
  TSettingsUpdate(const TSettingsUpdate&) = delete;
  TSettingsUpdate& operator=(const TSettingsUpdate&) = delete;

 private:
  TSettingsStorage& FStorage;
};

}  // namespace varlo::player
