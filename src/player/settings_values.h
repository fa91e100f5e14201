// The forms values take in the settings file: Booleans, integers, colours (by
// name from the colour table when they have one), four-integer lists and the
// parts of a font record. Each "StrTo" function answers false, leaving its
// output alone, for a text that does not convert.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tags/set.h"

namespace varlo::player {

// A colour as the window toolkit numbers it: 0x00BBGGRR for an RGB colour,
// 0xFF0000nn for system colour nn, and two special values.
using TColor = std::int32_t;

constexpr TColor kSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clScrollBar = kSystemColor | 0;
constexpr TColor clBackground = kSystemColor | 1;
constexpr TColor clActiveCaption = kSystemColor | 2;
constexpr TColor clInactiveCaption = kSystemColor | 3;
constexpr TColor clMenu = kSystemColor | 4;
constexpr TColor clWindow = kSystemColor | 5;
constexpr TColor clWindowFrame = kSystemColor | 6;
constexpr TColor clMenuText = kSystemColor | 7;
constexpr TColor clWindowText = kSystemColor | 8;
constexpr TColor clCaptionText = kSystemColor | 9;
constexpr TColor clActiveBorder = kSystemColor | 10;
constexpr TColor clInactiveBorder = kSystemColor | 11;
constexpr TColor clAppWorkSpace = kSystemColor | 12;
constexpr TColor clHighlight = kSystemColor | 13;
constexpr TColor clHighlightText = kSystemColor | 14;
constexpr TColor clBtnFace = kSystemColor | 15;
constexpr TColor clBtnShadow = kSystemColor | 16;
constexpr TColor clGrayText = kSystemColor | 17;
constexpr TColor clBtnText = kSystemColor | 18;
constexpr TColor clInactiveCaptionText = kSystemColor | 19;
constexpr TColor clBtnHighlight = kSystemColor | 20;
constexpr TColor cl3DDkShadow = kSystemColor | 21;
constexpr TColor cl3DLight = kSystemColor | 22;
constexpr TColor clInfoText = kSystemColor | 23;
constexpr TColor clInfoBk = kSystemColor | 24;
constexpr TColor clHotLight = kSystemColor | 26;
constexpr TColor clGradientActiveCaption = kSystemColor | 27;
constexpr TColor clGradientInactiveCaption = kSystemColor | 28;
constexpr TColor clMenuHighlight = kSystemColor | 29;
constexpr TColor clMenuBar = kSystemColor | 30;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Character sets of a font; those with a name are written by name.
using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset MAC_CHARSET = 77;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset JOHAB_CHARSET = 130;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset VIETNAMESE_CHARSET = 163;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;

enum TFontPitch : std::uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };
enum TFontQuality : std::uint8_t {
  fqDefault = 0,
  fqDraft = 1,
  fqProof = 2,
  fqNonAntialiased = 3,
  fqAntialiased = 4,
  fqClearType = 5,
  fqClearTypeNatural = 6
};
enum TFontStyle : std::uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };
using TFontStyles = tags::TSet<TFontStyle, 4>;

// A font as the settings file keeps it; the defaults are the toolkit's.
struct TFontRecord {
  TFontCharset Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;
  int Height = -11;
  std::u16string Name = u"Tahoma";
  int Orientation = 0;
  TFontPitch Pitch = fpDefault;
  int Size = 8;
  TFontStyles Style;
  TFontQuality Quality = fqDefault;

  bool operator==(const TFontRecord& o) const {
    return Charset == o.Charset && Color == o.Color && Height == o.Height && Name == o.Name &&
           Orientation == o.Orientation && Pitch == o.Pitch && Size == o.Size && Style == o.Style &&
           Quality == o.Quality;
  }
};

// "TRUE"/"FALSE". Reading takes TRUE, YES, Y, FALSE, NO, N in any letter case,
// or an integer, where 0 is false.
std::u16string BooleanToStr(bool value);
bool StrToBoolean(const std::u16string& s, bool& out);

// Decimal with an optional sign, within 32 bits; nothing else around it.
std::u16string IntegerToStr(int value);
bool StrToInteger(const std::u16string& s, int& out);

// The colour's name from the colour table, else its decimal value. Names are
// read without regard to letter case.
std::u16string ColorToStr(TColor color);
bool StrToColor(const std::u16string& s, TColor& out);
bool ColorToIdent(TColor color, std::u16string& name);
bool IdentToColor(const std::u16string& name, TColor& out);

// "%d,%d,%d,%d"; reading allows blanks around each number.
using TFourIntegers = std::array<int, 4>;
std::u16string FourIntegersToStr(const TFourIntegers& v);
bool StrToFourIntegers(const std::u16string& s, TFourIntegers& out);

// The charset's name (DEFAULT_CHARSET) when it has one, else its number.
std::u16string CharsetToStr(TFontCharset charset);
bool StrToCharset(const std::u16string& s, TFontCharset& out);

// Enumerations by member name (fpFixed, fqDefault, fsBold).
std::u16string PitchToStr(TFontPitch pitch);
bool StrToPitch(const std::u16string& s, TFontPitch& out);
std::u16string QualityToStr(TFontQuality quality);
bool StrToQuality(const std::u16string& s, TFontQuality& out);
std::u16string StyleToStr(TFontStyle style);

}  // namespace varlo::player
