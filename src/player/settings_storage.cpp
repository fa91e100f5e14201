/*
 * Keeps the settings file's content in memory and ties it to the file on disk. Reads go through
 * find, which reloads when the file's stamp has changed; writes go through put, which marks the
 * content modified and leaves the writing to flush. BeginUpdate and EndUpdate nest through
 * FUpdateCount: only the outermost begin looks at the file and only the outermost end writes, so a
 * batch such as WriteFont sees one state and saves once. Loads read under a shared lock and saves
 * replace the file whole under an exclusive one. A failed load leaves FLoaded false, so the next
 * access tries the file again.
 */
#include "settings_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "settings_lock.h"
#include "settings_paths.h"
#include "tags/atomic_file.h"
#include "tags/bounded_read.h"
#include "whole_file.h"

namespace varlo::player {

namespace {

// The style flags, in the order their keys are read and written under "Style".
constexpr TFontStyle kStyles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};

// Not normalised: "link/.." must stay what the system makes of it.
std::string absolutePath(const std::string& name) {
  std::error_code ec;
  auto path = std::filesystem::absolute(name, ec);
  // On failure the name is kept as given.
  return ec ? name : path.string();
}

[[noreturn]] void raiseFile(const char* what, const std::string& path, const char* reason) {
  throw ESettingsError(std::string(what) + " \"" + path + "\". " + reason);
}

// Replacing by rename needs no write access to the file, so its marks are checked
// here; the superuser, whom access() always lets through, still honours a file without any.
bool isReadOnly(const std::string& path, const struct stat& st) {
  // Either no write bit is set at all, or the effective user lacks write access.
  return (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

}  // namespace

// Device and inode tell a replaced file apart; size and nanosecond modification time tell a
// rewritten one. The leading true marks a stamp taken from an existing file, unlike the TStamp{}
// that setEmpty stores.
TSettingsStorage::TStamp TSettingsStorage::stampOf(const struct stat& st) {
  return TStamp{true,
                static_cast<std::uint64_t>(st.st_dev),
                static_cast<std::uint64_t>(st.st_ino),
                static_cast<std::int64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_mtim.tv_sec),
                static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// The name is made absolute once, so a later change of working folder does not move the file.
TSettingsStorage::TSettingsStorage(const std::string& fileName)
    : FFileName(absolutePath(fileName)) {}

TSettingsStorage::~TSettingsStorage() {
  // Unsaved changes are written when the storage goes; flush is noexcept, so nothing escapes from
  // here.
  if (FModified) flush();
}

void TSettingsStorage::setEmpty() {
  FIni.Clear();
  FIni.SetEncoding(seCodePage);
  FStamp = TStamp{};
  FReadOnly = false;
  FLoaded = true;
}

void TSettingsStorage::refresh() {
  struct stat st {};
  // stat follows a symbolic link to the file it leads to.
  if (::stat(FFileName.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      FLoaded = false;
      raiseFile("Cannot open file", FFileName, std::strerror(errno));
    }
    // First run: nothing to restore; the first write creates the file.
    if (!FLoaded || FStamp.Exists) setEmpty();
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    FLoaded = false;
    raiseFile("Cannot open file", FFileName, "Not a regular file");
  }
  // Read-only is checked again on every look, even when the content is unchanged, because a change
  // of mode does not touch the stamp.
  FReadOnly = isReadOnly(FFileName, st);
  // More than the time alone: two saves within one clock tick differ in inode or size.
  TStamp now = stampOf(st);
  if (FLoaded && now == FStamp) return;
  load();
}

void TSettingsStorage::load() {
  // Until it succeeds nothing may be written: the file would lose what we did not read.
  FLoaded = false;
  TSettingsFileLock lock(FFileName, TSettingsFileLock::lmShared);
  // O_NONBLOCK keeps a FIFO in the file's place from blocking the open; the fstat below then
  // rejects it.
  int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return setEmpty();
    raiseFile("Cannot open file", FFileName, std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    raiseFile("Cannot open file", FFileName, "Not a regular file");
  }
  std::string bytes;
  // The same limit as every text the program takes in: far above any settings
  // file, and a file above it is no settings file.
  tags::TBoundedRead read;
  // A size that is too large is taken from fstat without reading; EFBIG marks it so that the file
  // is set aside instead of raising.
  if (static_cast<std::uint64_t>(st.st_size) > tags::kMaxTextInputBytes)
    read = {"it is larger than the limit of " + tags::ByteLimitText(tags::kMaxTextInputBytes),
            EFBIG};
  else
    read = tags::ReadBoundedStream(fd, tags::kMaxTextInputBytes, bytes);
  ::close(fd);
  // A file that is too large or binary is set aside and the settings start empty, while any other
  // read failure raises and leaves the file alone.
  if (read.SystemError == EFBIG) return setAside(read.Reason);
  if (!read.Ok()) raiseFile("Cannot read file", FFileName, read.Reason.c_str());
  if (!TSettingsIniFile::IsText(bytes)) return setAside("it holds binary data, not text");
  FIni.LoadFromBytes(bytes);
  // The stamp comes from the descriptor that was read, so a file replaced after the read still
  // differs and is loaded next time.
  FStamp = stampOf(st);
  FReadOnly = isReadOnly(FFileName, st);
  FLoaded = true;
}

// An empty name returned by KeepAsideFile is taken as no copy kept. FLoadProblem holds the message
// for later, and setEmpty then lets the fresh settings be written under the old name.
void TSettingsStorage::setAside(const std::string& reason) {
  std::string error;
  const std::string kept = KeepAsideFile(FFileName, ".bad", error);
  const std::string what =
      "The settings file \"" + FFileName + "\" cannot be read (" + reason + ")";
  // Without a copy kept, writing would lose the file: nothing is written then.
  if (kept.empty())
    throw ESettingsError(what + " and cannot be set aside (" + error +
                         "); the settings are not saved.");
  FLoadProblem = what + "; it was set aside as \"" + kept + "\" and the settings start afresh.";
  setEmpty();
}

void TSettingsStorage::flush() noexcept {
  // FModified is cleared first, so a failed write is not tried again by the destructor or the next
  // EndUpdate; the outcome is kept in FLastWriteError.
  FModified = false;
  try {
    TSettingsFileLock lock(FFileName, TSettingsFileLock::lmExclusive);
    struct stat st {};
    // A file that has become read-only is left as it is and the changes stay unsaved; a missing
    // file fails the stat and is created by the write.
    if (::stat(FFileName.c_str(), &st) == 0 && isReadOnly(FFileName, st)) {
      FReadOnly = true;
      return;
    }
    const std::string bytes = FIni.SaveToBytes();
    int err = 0;
    // errno is cleared so that an exception that sets none is reported as EIO.
    errno = 0;
    try {
      tags::AtomicFile out(FFileName);
      out.Stream().WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
      err = out.Commit();
    } catch (const std::exception&) {
      err = errno ? errno : EIO;
    }
    FLastWriteError = err;
    // Our own write is no reason to reload; the lock keeps others out until here.
    if (err == 0 && ::stat(FFileName.c_str(), &st) == 0) FStamp = stampOf(st);
  } catch (...) {
    FLastWriteError = EIO;
  }
}

// Inside an update, the state from its first look stands, so the answer does not change midway.
bool TSettingsStorage::ReadOnly() {
  if (FUpdateCount == 0) refresh();
  return FReadOnly;
}

void TSettingsStorage::BeginUpdate() {
  if (FUpdateCount == 0) refresh();
  ++FUpdateCount;
}

void TSettingsStorage::EndUpdate() noexcept {
  if (FUpdateCount == 0) return;
  // Only the outermost end writes; an end without a begin is ignored.
  if (--FUpdateCount == 0 && FModified) flush();
}

const TSettingsIniFile& TSettingsStorage::Ini() {
  if (FUpdateCount == 0) refresh();
  return FIni;
}

const std::u16string* TSettingsStorage::find(const std::u16string& path) {
  if (FUpdateCount == 0) refresh();
  std::u16string section, key;
  SplitPath(path, section, key);
  return FIni.Find(section, key);
}

// The entry is checked before the update, so an invalid one raises without reading the file. A
// read-only file or an unchanged value leaves FModified as it was, so no write follows.
void TSettingsStorage::put(const std::u16string& path, const std::u16string& value) {
  std::u16string section, key;
  SplitPath(path, section, key);
  TSettingsIniFile::CheckEntry(section, key, value);
  TSettingsUpdate update(*this);
  if (FReadOnly) return;
  const std::u16string* old = FIni.Find(section, key);
  if (old && *old == value) return;
  FIni.WriteString(section, key, value);
  FModified = true;
}

bool TSettingsStorage::ValueExists(const std::u16string& path) { return find(path) != nullptr; }

void TSettingsStorage::DeleteValue(const std::u16string& path) {
  std::u16string section, key;
  SplitPath(path, section, key);
  TSettingsUpdate update(*this);
  if (!FReadOnly && FIni.DeleteKey(section, key)) FModified = true;
}

void TSettingsStorage::EraseSection(const std::u16string& section) {
  TSettingsUpdate update(*this);
  if (!FReadOnly && FIni.EraseSection(section)) FModified = true;
}

template <typename T, typename Parse>
TReadStatus TSettingsStorage::tryRead(const std::u16string& path, T& out, Parse parse) {
  const std::u16string* s = find(path);
  if (!s) return rsMissing;
  // out changes only on rsRead: the parse fills a fresh value, so a value that does not convert
  // leaves out as it was.
  T value{};
  if (!parse(*s, value)) return rsInvalid;
  out = value;
  return rsRead;
}

TReadStatus TSettingsStorage::TryReadString(const std::u16string& path, std::u16string& out) {
  return tryRead(path, out, [](const std::u16string& s, std::u16string& v) {
    v = s;
    return true;
  });
}

std::u16string TSettingsStorage::ReadString(const std::u16string& path,
                                            const std::u16string& dflt) {
  // The default stands unless a stored value is found; the same pattern serves each Read method
  // below.
  std::u16string v = dflt;
  TryReadString(path, v);
  return v;
}

void TSettingsStorage::WriteString(const std::u16string& path, const std::u16string& value) {
  put(path, value);
}

TReadStatus TSettingsStorage::TryReadInteger(const std::u16string& path, int& out) {
  return tryRead(path, out, StrToInteger);
}

int TSettingsStorage::ReadInteger(const std::u16string& path, int dflt) {
  int v = dflt;
  TryReadInteger(path, v);
  return v;
}

void TSettingsStorage::WriteInteger(const std::u16string& path, int value) {
  put(path, IntegerToStr(value));
}

TReadStatus TSettingsStorage::TryReadBoolean(const std::u16string& path, bool& out) {
  return tryRead(path, out, StrToBoolean);
}

bool TSettingsStorage::ReadBoolean(const std::u16string& path, bool dflt) {
  bool v = dflt;
  TryReadBoolean(path, v);
  return v;
}

void TSettingsStorage::WriteBoolean(const std::u16string& path, bool value) {
  put(path, BooleanToStr(value));
}

TReadStatus TSettingsStorage::TryReadColor(const std::u16string& path, TColor& out) {
  return tryRead(path, out, StrToColor);
}

TColor TSettingsStorage::ReadColor(const std::u16string& path, TColor dflt) {
  TColor v = dflt;
  TryReadColor(path, v);
  return v;
}

void TSettingsStorage::WriteColor(const std::u16string& path, TColor value) {
  put(path, ColorToStr(value));
}

TReadStatus TSettingsStorage::TryReadFourIntegers(const std::u16string& path, TFourIntegers& out) {
  return tryRead(path, out, StrToFourIntegers);
}

TFourIntegers TSettingsStorage::ReadFourIntegers(const std::u16string& path,
                                                 const TFourIntegers& dflt) {
  TFourIntegers v = dflt;
  TryReadFourIntegers(path, v);
  return v;
}

void TSettingsStorage::WriteFourIntegers(const std::u16string& path, const TFourIntegers& value) {
  put(path, FourIntegersToStr(value));
}

TReadStatus TSettingsStorage::TryReadFont(const std::u16string& path, TFontRecord& font) {
  TSettingsUpdate update(*this);  // one look at the file for all the parts
  // any records whether at least one part was found, so a font with no keys at all gives
  // rsMissing.
  bool any = false;
  // False stops the reading: a value that does not convert.
  auto step = [&any](TReadStatus status) {
    any = any || status == rsRead;
    return status != rsInvalid;
  };
  auto at = [&path](const char16_t* key) { return JoinPath(path, key); };
  // The parts are read in a fixed order and the first invalid one stops the reading; parts read
  // before it stay in font, so rsInvalid may come with font partly changed.
  if (!step(tryRead(at(u"Charset"), font.Charset, StrToCharset)) ||
      !step(TryReadColor(at(u"Color"), font.Color)) ||
      !step(TryReadInteger(at(u"Height"), font.Height)) ||
      !step(TryReadString(at(u"Name"), font.Name)) ||
      !step(TryReadInteger(at(u"Orientation"), font.Orientation)) ||
      !step(tryRead(at(u"Pitch"), font.Pitch, StrToPitch)) ||
      !step(TryReadInteger(at(u"Size"), font.Size)))
    return rsInvalid;
  const std::u16string stylePath = at(u"Style");
  for (TFontStyle style : kStyles) {
    bool on = false;
    TReadStatus status = TryReadBoolean(JoinPath(stylePath, StyleToStr(style)), on);
    if (!step(status)) return rsInvalid;
    // A missing style key leaves that style as font had it.
    if (status == rsRead) font.Style.Set(style, on);
  }
  if (!step(tryRead(at(u"Quality"), font.Quality, StrToQuality))) return rsInvalid;
  return any ? rsRead : rsMissing;
}

void TSettingsStorage::WriteFont(const std::u16string& path, const TFontRecord& font) {
  auto at = [&path](const char16_t* key) { return JoinPath(path, key); };
  std::u16string section, key;
  SplitPath(at(u"Name"), section, key);
  // Checked first, so that a bad name writes none of the font.
  TSettingsIniFile::CheckEntry(section, key, font.Name);
  // The update scope holds all the parts to one look at the file and one save at its end.
  TSettingsUpdate update(*this);
  WriteString(at(u"Charset"), CharsetToStr(font.Charset));
  WriteColor(at(u"Color"), font.Color);
  WriteInteger(at(u"Height"), font.Height);
  WriteString(at(u"Name"), font.Name);
  WriteInteger(at(u"Orientation"), font.Orientation);
  WriteString(at(u"Pitch"), PitchToStr(font.Pitch));
  WriteInteger(at(u"Size"), font.Size);
  const std::u16string stylePath = at(u"Style");
  for (TFontStyle style : kStyles)
    WriteBoolean(JoinPath(stylePath, StyleToStr(style)), font.Style.Contains(style));
  WriteString(at(u"Quality"), QualityToStr(font.Quality));
}

}  // namespace varlo::player
