// Reads the fuzzer's bytes as a settings file, converts every value in every
// form, changes the content a little and checks that what is written reads
// back the same.
#include <cstdint>
#include <cstdio>
#include <string>

#include "player/settings_ini_file.h"
#include "player/settings_values.h"

using namespace varlo::player;
using varlo::tags::TCodePage;

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  __builtin_trap();
}

// What a reader accepts, the writer must give back in a form it reads the same.
void convertValue(const std::u16string& v) {
  int n = 0;
  if (StrToInteger(v, n)) {
    int again = 0;
    if (!StrToInteger(IntegerToStr(n), again) || again != n) fail("integer does not round-trip");
  }
  bool b = false;
  if (StrToBoolean(v, b)) {
    bool again = !b;
    if (!StrToBoolean(BooleanToStr(b), again) || again != b) fail("Boolean does not round-trip");
  }
  TColor c = 0;
  if (StrToColor(v, c)) {
    TColor again = 0;
    if (!StrToColor(ColorToStr(c), again) || again != c) fail("colour does not round-trip");
  }
  TFourIntegers four{};
  if (StrToFourIntegers(v, four)) {
    TFourIntegers again{};
    if (!StrToFourIntegers(FourIntegersToStr(four), again) || again != four)
      fail("four integers do not round-trip");
  }
  TFontCharset cs = 0;
  if (StrToCharset(v, cs)) {
    TFontCharset again = 0;
    if (!StrToCharset(CharsetToStr(cs), again) || again != cs) fail("charset does not round-trip");
  }
  TFontPitch pitch = fpDefault;
  TFontQuality quality = fqDefault;
  (void)StrToPitch(v, pitch);
  (void)StrToQuality(v, quality);
}

// Every key read is found by its section and name, with its value.
std::size_t checkIndex(const TSettingsIniFile& ini, bool convert) {
  std::size_t entries = 0;
  for (const auto& section : ini.Sections()) {
    if (!ini.SectionExists(section.Name)) fail("a section is not found");
    for (const auto& e : section.Entries) {
      const std::u16string* v = ini.Find(section.Name, e.Key);
      if (!v || *v != e.Value) fail("a key is not found with its value");
      if (convert) convertValue(e.Value);
      ++entries;
    }
  }
  return entries;
}

void checkRoundTrip(const TSettingsIniFile& ini, TCodePage cp) {
  const std::string bytes = ini.SaveToBytes();
  TSettingsIniFile again(cp);
  again.LoadFromBytes(bytes);
  if (!again.SameContent(ini)) fail("written settings do not read back the same");
  if (again.SaveToBytes() != bytes) fail("written settings are not written the same again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TCodePage kPages[] = {TCodePage::cpWindows1255, TCodePage::cpWindows1252,
                                     TCodePage::cpISO8859_1};
  const TCodePage cp = kPages[size % 3];
  TSettingsIniFile ini(cp);
  ini.LoadFromBytes(data, size);

  const std::size_t entries = checkIndex(ini, true);
  checkRoundTrip(ini, cp);

  // Changes as the storage makes them; names that the file cannot hold are refused.
  if (!ini.Sections().empty()) {
    const auto first = ini.Sections().front();
    try {
      ini.WriteString(first.Name, u"Added", first.Entries.empty() ? u"" : first.Entries[0].Value);
      if (!first.Entries.empty()) {
        ini.WriteString(first.Name + u"\\Style", first.Entries.back().Key, u"TRUE");
        ini.DeleteKey(first.Name, first.Entries[entries % first.Entries.size()].Key);
      }
    } catch (const ESettingsError&) {
      // A key read from a line such as "[x=1" is refused: written, it could become a section.
    }
    ini.EraseSection(ini.Sections()[entries % ini.Sections().size()].Name);
    checkIndex(ini, false);
    checkRoundTrip(ini, cp);
  }
  return 0;
}
