/*
 * Converts settings values between their stored text and their types: Booleans, integers, colours,
 * four-integer lists and a font's charset, pitch, quality and style. Named values go through small
 * tables of value and name. Writing scans a table in order and takes the first name with that
 * value, falling back to the number where the function has a fallback. Reading matches names
 * without regard to letter case and, for Booleans, colours and charsets, then tries a number
 * through StrToInteger, so those readers all share its rules: no blanks, one optional sign and a
 * 32-bit range.
 */
#include "settings_values.h"

#include <cstdint>
#include <string_view>

#include "tags/text_codec.h"

namespace varlo::player {

namespace {

template <typename T>
struct TNamed {
  T Value;
  std::u16string_view Name;  // with its length, so that most names are passed over by it
};

// The colour table, in the toolkit's order; the first name of a value is the one written.
constexpr TNamed<TColor> kColors[] = {
    {clBlack, u"clBlack"},
    {clMaroon, u"clMaroon"},
    {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},
    {clNavy, u"clNavy"},
    {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},
    {clGray, u"clGray"},
    {clSilver, u"clSilver"},
    {clRed, u"clRed"},
    {clLime, u"clLime"},
    {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},
    {clFuchsia, u"clFuchsia"},
    {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"},
    {clSkyBlue, u"clSkyBlue"},
    {clCream, u"clCream"},
    {clMedGray, u"clMedGray"},
    {clActiveBorder, u"clActiveBorder"},
    {clActiveCaption, u"clActiveCaption"},
    {clAppWorkSpace, u"clAppWorkSpace"},
    {clBackground, u"clBackground"},
    {clBtnFace, u"clBtnFace"},
    {clBtnHighlight, u"clBtnHighlight"},
    {clBtnShadow, u"clBtnShadow"},
    {clBtnText, u"clBtnText"},
    {clCaptionText, u"clCaptionText"},
    {clDefault, u"clDefault"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"},
    {clGrayText, u"clGrayText"},
    {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},
    {clHotLight, u"clHotLight"},
    {clInactiveBorder, u"clInactiveBorder"},
    {clInactiveCaption, u"clInactiveCaption"},
    {clInactiveCaptionText, u"clInactiveCaptionText"},
    {clInfoBk, u"clInfoBk"},
    {clInfoText, u"clInfoText"},
    {clMenu, u"clMenu"},
    {clMenuBar, u"clMenuBar"},
    {clMenuHighlight, u"clMenuHighlight"},
    {clMenuText, u"clMenuText"},
    {clNone, u"clNone"},
    {clScrollBar, u"clScrollBar"},
    {cl3DDkShadow, u"cl3DDkShadow"},
    {cl3DLight, u"cl3DLight"},
    {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"},
    {clWindowText, u"clWindowText"},
};

// Only these charsets are written by name; StrToCharset also takes any number from 0 to 255, so
// other charsets are kept as numbers.
constexpr TNamed<TFontCharset> kCharsets[] = {
    {ANSI_CHARSET, u"ANSI_CHARSET"},
    {DEFAULT_CHARSET, u"DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, u"SYMBOL_CHARSET"},
    {MAC_CHARSET, u"MAC_CHARSET"},
    {SHIFTJIS_CHARSET, u"SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, u"HANGEUL_CHARSET"},
    {JOHAB_CHARSET, u"JOHAB_CHARSET"},
    {GB2312_CHARSET, u"GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, u"CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, u"GREEK_CHARSET"},
    {TURKISH_CHARSET, u"TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, u"VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, u"HEBREW_CHARSET"},
    {ARABIC_CHARSET, u"ARABIC_CHARSET"},
    {BALTIC_CHARSET, u"BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, u"RUSSIAN_CHARSET"},
    {THAI_CHARSET, u"THAI_CHARSET"},
    {EASTEUROPE_CHARSET, u"EASTEUROPE_CHARSET"},
    {OEM_CHARSET, u"OEM_CHARSET"},
};

constexpr TNamed<TFontPitch> kPitches[] = {
    {fpDefault, u"fpDefault"}, {fpVariable, u"fpVariable"}, {fpFixed, u"fpFixed"}};

constexpr TNamed<TFontQuality> kQualities[] = {
    {fqDefault, u"fqDefault"},
    {fqDraft, u"fqDraft"},
    {fqProof, u"fqProof"},
    {fqNonAntialiased, u"fqNonAntialiased"},
    {fqAntialiased, u"fqAntialiased"},
    {fqClearType, u"fqClearType"},
    {fqClearTypeNatural, u"fqClearTypeNatural"},
};

constexpr TNamed<TFontStyle> kStyles[] = {{fsBold, u"fsBold"},
                                          {fsItalic, u"fsItalic"},
                                          {fsUnderline, u"fsUnderline"},
                                          {fsStrikeOut, u"fsStrikeOut"}};

// Linear scan in table order, so an earlier entry wins over a later one with the same value. The
// views come from string literals, so data() points at a null-terminated name that callers copy
// into a u16string. Null when the value has no entry.
template <typename T, std::size_t N>
const char16_t* nameOf(const TNamed<T> (&table)[N], T value) {
  for (const auto& e : table)
    if (e.Value == value) return e.Name.data();
  return nullptr;
}

// Compares UTF-16 units one by one, first exactly and then after tags::UpperCaseChar, so "CLRED"
// equals "clRed". Strings of different length never match, and no blanks are trimmed.
bool sameText(const std::u16string& a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && tags::UpperCaseChar(a[i]) != tags::UpperCaseChar(b[i])) return false;
  return true;
}

// The first match in table order wins; out is left untouched when no name matches.
template <typename T, std::size_t N>
bool valueOf(const TNamed<T> (&table)[N], const std::u16string& name, T& out) {
  for (const auto& e : table)
    if (e.Name.size() == name.size() && sameText(name, e.Name)) {
      out = e.Value;
      return true;
    }
  return false;
}

// Only space and tab count here, as the blanks allowed around each number of a four-integer list.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::u16string BooleanToStr(bool value) { return value ? u"TRUE" : u"FALSE"; }

// Words are tried before numbers: "Y", "2" and "-1" are true, while "0" and "-0" are false. Empty
// text and text with blanks match nothing and return false.
bool StrToBoolean(const std::u16string& s, bool& out) {
  if (sameText(s, u"TRUE") || sameText(s, u"YES") || sameText(s, u"Y")) {
    out = true;
    return true;
  }
  if (sameText(s, u"FALSE") || sameText(s, u"NO") || sameText(s, u"N")) {
    out = false;
    return true;
  }
  int n = 0;
  if (!StrToInteger(s, n)) return false;
  out = n != 0;
  return true;
}

// std::to_string yields only ASCII digits and a minus sign, so widening each char to char16_t is
// exact.
std::u16string IntegerToStr(int value) {
  std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

bool StrToInteger(const std::u16string& s, int& out) {
  std::size_t i = 0;
  bool negative = false;
  // One optional sign only; a bare "-" or "+", like the empty string, leaves nothing to read and
  // fails.
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  if (i == s.size()) return false;
  std::int64_t n = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    n = n * 10 + (s[i] - u'0');
    // Stops once the magnitude passes 2147483648, which keeps the 64-bit sum from overflowing on
    // long digit strings. Only the negative side can reach that magnitude: "-2147483648" gives
    // INT32_MIN, while "2147483648" fails the check below.
    if (n > 2147483648LL) return false;
  }
  if (negative) n = -n;
  if (n > INT32_MAX) return false;
  out = static_cast<int>(n);
  return true;
}

bool ColorToIdent(TColor color, std::u16string& name) {
  const char16_t* n = nameOf(kColors, color);
  if (!n) return false;
  name = n;
  return true;
}

bool IdentToColor(const std::u16string& name, TColor& out) { return valueOf(kColors, name, out); }

// A colour with no table entry is written as signed decimal. For example, system colour 25 is
// 0xFF000019 and is written as -16777191, which StrToColor reads back.
std::u16string ColorToStr(TColor color) {
  std::u16string name;
  return ColorToIdent(color, name) ? name : IntegerToStr(color);
}

// A name is tried first, then a number, so "255" gives the same value as "clRed".
bool StrToColor(const std::u16string& s, TColor& out) {
  return IdentToColor(s, out) || StrToInteger(s, out);
}

std::u16string FourIntegersToStr(const TFourIntegers& v) {
  return IntegerToStr(v[0]) + u',' + IntegerToStr(v[1]) + u',' + IntegerToStr(v[2]) + u',' +
         IntegerToStr(v[3]);
}

bool StrToFourIntegers(const std::u16string& s, TFourIntegers& out) {
  // Fields are parsed into a local copy, so out keeps its value when any field fails.
  TFourIntegers v{};
  std::size_t from = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::size_t comma = s.find(u',', from);
    // Each of the first three fields must end at a comma and the last must run to the end, so
    // exactly three commas are allowed. "1,2,3" fails at the third field, and "1,2,3,4,5" fails at
    // the fourth.
    if ((comma == std::u16string::npos) != (i == v.size() - 1)) return false;
    std::size_t to = i == v.size() - 1 ? s.size() : comma;
    // Blanks around a field are trimmed, so " 1, 2 ,3,4" reads, while an empty field as in
    // "1,,3,4" fails in StrToInteger.
    std::size_t a = from, b = to;
    while (a < b && isBlank(s[a])) ++a;
    while (b > a && isBlank(s[b - 1])) --b;
    if (!StrToInteger(s.substr(a, b - a), v[i])) return false;
    from = to + 1;
  }
  out = v;
  return true;
}

std::u16string CharsetToStr(TFontCharset charset) {
  const char16_t* n = nameOf(kCharsets, charset);
  return n ? std::u16string(n) : IntegerToStr(charset);
}

// The range check keeps the one-byte charset from wrapping: "256" and "-1" fail.
bool StrToCharset(const std::u16string& s, TFontCharset& out) {
  if (valueOf(kCharsets, s, out)) return true;
  int n = 0;
  if (!StrToInteger(s, n) || n < 0 || n > 255) return false;
  out = static_cast<TFontCharset>(n);
  return true;
}

// A value outside the table is written as its number, while StrToPitch below accepts only names.
std::u16string PitchToStr(TFontPitch pitch) {
  const char16_t* n = nameOf(kPitches, pitch);
  return n ? std::u16string(n) : IntegerToStr(pitch);
}

bool StrToPitch(const std::u16string& s, TFontPitch& out) { return valueOf(kPitches, s, out); }

std::u16string QualityToStr(TFontQuality quality) {
  const char16_t* n = nameOf(kQualities, quality);
  return n ? std::u16string(n) : IntegerToStr(quality);
}

bool StrToQuality(const std::u16string& s, TFontQuality& out) {
  return valueOf(kQualities, s, out);
}

std::u16string StyleToStr(TFontStyle style) {
  const char16_t* n = nameOf(kStyles, style);
  return n ? std::u16string(n) : IntegerToStr(style);
}

}  // namespace varlo::player
