#include "lrc_lyrics.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "tags/text_codec.h"

namespace varlo::player {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == 0xFEFF; }

// Lines and their parts are read as views of the text, without copies.
using TView = std::u16string_view;

TView trimmed(TView s) {
  std::size_t a = 0, b = s.size();
  while (a < b && isSpace(s[a])) ++a;
  while (b > a && isSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Reads up to maxDigits digits at p; false when there are none.
bool readNumber(TView s, std::size_t& p, std::size_t maxDigits, std::int64_t& value,
                std::size_t& digits) {
  value = 0;
  digits = 0;
  while (p < s.size() && isDigit(s[p]) && digits < maxDigits) {
    value = value * 10 + (s[p] - u'0');
    ++p;
    ++digits;
  }
  return digits > 0 && !(p < s.size() && isDigit(s[p]));
}

// "mm:ss", "mm:ss.x", "mm:ss.xx", "mm:ss.xxx" (a colon before the fraction
// too, as some editors write it); the whole text must be the time.
bool parseTime(TView s, std::int64_t& ms) {
  std::size_t p = 0, digits = 0;
  std::int64_t minutes = 0, seconds = 0, fraction = 0;
  const TView t = trimmed(s);
  if (!readNumber(t, p, 7, minutes, digits)) return false;
  if (p >= t.size() || t[p] != u':') return false;
  ++p;
  if (!readNumber(t, p, 2, seconds, digits) || seconds > 59) return false;
  if (p < t.size()) {
    if (t[p] != u'.' && t[p] != u':') return false;
    ++p;
    if (!readNumber(t, p, 3, fraction, digits)) return false;
    for (std::size_t i = digits; i < 3; ++i) fraction *= 10;
  }
  if (p != t.size()) return false;
  ms = (minutes * 60 + seconds) * 1000 + fraction;
  return true;
}

bool parseSigned(TView s, std::int64_t& value) {
  const TView t = trimmed(s);
  std::size_t p = 0, digits = 0;
  bool negative = false;
  if (p < t.size() && (t[p] == u'+' || t[p] == u'-')) negative = t[p++] == u'-';
  std::int64_t v = 0;
  if (!readNumber(t, p, 15, v, digits) || p != t.size()) return false;
  value = negative ? -v : v;
  return true;
}

// A header tag's name: letters (and "#", some editors' comment tag).
bool isTagName(TView name) {
  if (name.empty()) return false;
  for (char16_t c : name)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'#')) return false;
  return true;
}

// Removes "<mm:ss.xx>" word timings; any other angle bracket stays. A timing
// that the removal of another brings together ("<<00:01.00>00:02.00>") goes
// too, so that the result holds none and a second pass changes nothing.
// Returns s itself when it holds no '<', else the result, kept in out.
TView withoutWordTimings(TView s, std::u16string& out) {
  std::size_t at = s.find(u'<');
  if (at == TView::npos) return s;
  out.assign(s.substr(0, at));
  std::vector<std::size_t> opens;  // the '<' in out not yet closed
  while (at < s.size()) {
    const char16_t c = s[at++];
    if (c == u'>' && !opens.empty()) {
      const std::size_t open = opens.back();
      std::int64_t ms = 0;
      // The longest time is "1234567:59.999".
      if (out.size() - open <= 16 && parseTime(TView(out).substr(open + 1), ms)) {
        out.erase(open);
        opens.pop_back();
        continue;
      }
    }
    if (c == u'<') opens.push_back(out.size());
    out += c;
    // What lies up to the next bracket is copied as it is.
    const std::size_t next = std::min(s.find_first_of(u"<>", at), s.size());
    out.append(s.substr(at, next - at));
    at = next;
  }
  return out;
}

enum class LineKind { Blank, Timed, Header, Other };

// What reading a line gives; the buffers are kept from line to line.
struct TLineRead {
  std::vector<std::int64_t> Times;
  std::u16string Text, TagName, TagValue;
  std::u16string Stripped;  // the line without word timings, when it had some
};

// Splits a line into its leading time tags and its text, or reads it as a
// header tag.
LineKind readLine(TView raw, TLineRead& r) {
  r.Times.clear();
  const TView line = trimmed(withoutWordTimings(raw, r.Stripped));
  if (line.empty()) return LineKind::Blank;
  std::size_t p = 0;
  while (p < line.size() && line[p] == u'[') {
    const std::size_t close = line.find(u']', p);
    if (close == TView::npos) break;
    const TView inside = line.substr(p + 1, close - p - 1);
    std::int64_t ms = 0;
    if (parseTime(inside, ms)) {
      r.Times.push_back(ms);
      p = close + 1;
      // Some editors put spaces between the time tags.
      while (p < line.size() && isSpace(line[p])) ++p;
      continue;
    }
    if (r.Times.empty()) {
      const std::size_t colon = inside.find(u':');
      if (colon != TView::npos && isTagName(inside.substr(0, colon)) && close + 1 == line.size()) {
        r.TagName = tags::LowerCase(std::u16string(inside.substr(0, colon)));
        r.TagValue = trimmed(inside.substr(colon + 1));
        return LineKind::Header;
      }
    }
    // After the times a bracket is the text's own ("[Chorus]"); before them it
    // is neither a time nor a header, and the line is malformed.
    if (!r.Times.empty()) break;
    return LineKind::Other;
  }
  if (r.Times.empty()) return LineKind::Other;
  r.Text = trimmed(line.substr(p));
  return LineKind::Timed;
}

template <class F>
void forEachLine(const std::u16string& text, F f) {
  const TView all(text);
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(u'\n', start);
    if (end == TView::npos) end = all.size();
    f(all.substr(start, end - start));
    start = end + 1;
  }
}

bool validUtf8(const std::string& b) {
  for (std::size_t i = 0; i < b.size();) {
    const auto c = static_cast<unsigned char>(b[i]);
    std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 9 || (n == 1 && c < 0xC2) || i + n >= b.size() + (n ? 0 : 1)) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(b[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

std::u16string utf16(const std::string& b, std::size_t from, bool bigEndian) {
  std::u16string out;
  for (std::size_t i = from; i + 1 < b.size(); i += 2) {
    const auto hi = static_cast<unsigned char>(b[bigEndian ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(b[bigEndian ? i + 1 : i]);
    out.push_back(static_cast<char16_t>((hi << 8) | lo));
  }
  return out;
}

void appendDecimal(std::u16string& out, std::int64_t v) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(static_cast<const char*>(digits), end);  // ASCII
}

void appendTimeTag(std::u16string& out, std::int64_t ms) {
  const std::int64_t minutes = ms / 60000, seconds = ms / 1000 % 60, rest = ms % 1000;
  out += u'[';
  if (minutes < 10) out += u'0';
  appendDecimal(out, minutes);
  out += u':';
  if (seconds < 10) out += u'0';
  appendDecimal(out, seconds);
  out += u'.';
  if (rest % 10 == 0) {
    if (rest < 100) out += u'0';
    appendDecimal(out, rest / 10);
  } else {
    if (rest < 100) out += rest < 10 ? u"00" : u"0";
    appendDecimal(out, rest);
  }
  out += u']';
}

}  // namespace

TTimedLyrics ParseLrc(const std::u16string& text) {
  TTimedLyrics out;
  TLineRead r;
  std::size_t units = 0;
  forEachLine(text, [&](TView line) {
    switch (readLine(line, r)) {
      case LineKind::Timed:
        for (std::int64_t t : r.Times) {
          units += r.Text.size();
          if (out.Lines.size() >= kMaxLrcLines || units > kMaxLrcTextUnits) break;
          out.Lines.push_back({t, r.Text});
        }
        break;
      case LineKind::Header: {
        const std::u16string& name = r.TagName;
        const std::u16string& value = r.TagValue;
        if (name == u"ar") out.Artist = value;
        if (name == u"ti") out.Title = value;
        if (name == u"al") out.Album = value;
        if (name == u"by") out.By = value;
        if (name == u"length") parseTime(value, out.LengthMs);
        if (name == u"offset" && parseSigned(value, out.OffsetMs))
          out.OffsetMs = std::clamp<std::int64_t>(out.OffsetMs, -kMaxLrcOffsetMs, kMaxLrcOffsetMs);
        break;
      }
      case LineKind::Blank:
      case LineKind::Other:
        break;
    }
  });
  for (TTimedLine& l : out.Lines) l.TimeMs = std::max<std::int64_t>(0, l.TimeMs - out.OffsetMs);
  // By time, lines of the same time in file order. Files mostly come in order;
  // otherwise the times are sorted and each line moved once.
  const auto earlier = [](const TTimedLine& a, const TTimedLine& b) { return a.TimeMs < b.TimeMs; };
  if (!std::is_sorted(out.Lines.begin(), out.Lines.end(), earlier)) {
    std::vector<std::pair<std::int64_t, std::size_t>> order(out.Lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = {out.Lines[i].TimeMs, i};
    std::sort(order.begin(), order.end());
    std::vector<TTimedLine> sorted;
    sorted.reserve(order.size());
    for (const auto& o : order) sorted.push_back(std::move(out.Lines[o.second]));
    out.Lines = std::move(sorted);
  }
  return out;
}

std::u16string DecodeLyricsBytes(const std::string& b) {
  auto starts = [&](const char* bom, std::size_t n) { return b.compare(0, n, bom, n) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) return tags::DecodeUTF8(b.substr(3));
  if (starts("\xFF\xFE", 2)) return utf16(b, 2, false);
  if (starts("\xFE\xFF", 2)) return utf16(b, 2, true);
  if (validUtf8(b)) return tags::DecodeUTF8(b);
  return tags::AnsiToUnicode(b);
}

bool IsLrcText(const std::u16string& text) {
  int timed = 0, other = 0;
  TLineRead r;
  forEachLine(text, [&](TView line) {
    switch (readLine(line, r)) {
      case LineKind::Timed:
        ++timed;
        break;
      case LineKind::Other:
        ++other;
        break;
      case LineKind::Blank:
      case LineKind::Header:
        break;
    }
  });
  return timed > 0 && timed >= other;
}

std::u16string LrcText(const TTimedLyrics& lyrics) {
  std::u16string out;
  auto header = [&out](const char16_t* name, const std::u16string& value) {
    if (value.empty()) return;
    out += u'[';
    out += name;
    out += u':';
    out += value;
    out += u"]\n";
  };
  header(u"ar", lyrics.Artist);
  header(u"ti", lyrics.Title);
  header(u"al", lyrics.Album);
  header(u"by", lyrics.By);
  if (lyrics.LengthMs > 0) {
    std::u16string t;
    appendTimeTag(t, lyrics.LengthMs);
    out += u"[length:" + t.substr(1, t.size() - 2) + u"]\n";
  }
  for (const TTimedLine& l : lyrics.Lines) {
    appendTimeTag(out, l.TimeMs);
    out += l.Text;
    out += u'\n';
  }
  return out;
}

std::u16string PlainText(const std::vector<TTimedLine>& lines) {
  std::u16string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += u'\n';
    out += lines[i].Text;
  }
  return out;
}

}  // namespace varlo::player
