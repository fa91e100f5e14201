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

// Takes "<mm:ss.xx>" word times out of the text, each kept as a stamp at its
// place in the result; any other angle bracket stays. A time that the removal
// of another brings together ("<<00:01.00>00:02.00>") goes too, so that the
// result holds none and a second pass changes nothing. Returns s itself when
// it holds no '<', else the result, kept in out.
TView withoutWordTimes(TView s, std::u16string& out, std::vector<TWordStamp>& stamps) {
  stamps.clear();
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
        // A stamp inside the time just removed now stands where it began.
        for (TWordStamp& stamp : stamps) stamp.Pos = std::min(stamp.Pos, open);
        stamps.push_back({open, ms});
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
  // A time that enclosed earlier ones was stamped after them; by place they
  // come first.
  std::stable_sort(stamps.begin(), stamps.end(),
                   [](const TWordStamp& a, const TWordStamp& b) { return a.Pos < b.Pos; });
  return out;
}

enum class LineKind { Blank, Timed, Header, Other };

// What reading a line gives; the buffers are kept from line to line.
struct TLineRead {
  std::vector<std::int64_t> Times;
  std::u16string Text, TagName, TagValue;
  std::u16string Stripped;         // the line without word times, when it had some
  std::vector<TWordStamp> Stamps;  // the word times, at their places in Text
};

// Splits a line into its leading time tags and its text, or reads it as a
// header tag.
LineKind readLine(TView raw, TLineRead& r) {
  r.Times.clear();
  const TView stripped = withoutWordTimes(raw, r.Stripped, r.Stamps);
  const TView line = trimmed(stripped);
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
  const TView text = trimmed(line.substr(p));
  r.Text = text;
  // Stamps among the time tags stand at the text's start, after it at its end.
  const std::size_t textAt = static_cast<std::size_t>(text.data() - stripped.data());
  for (TWordStamp& stamp : r.Stamps)
    stamp.Pos = std::min(stamp.Pos - std::min(stamp.Pos, textAt), text.size());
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

// "[mm:ss.xx]", or "<mm:ss.xx>" for a word.
void appendTimeTag(std::u16string& out, std::int64_t ms, char16_t open = u'[',
                   char16_t close = u']') {
  const std::int64_t minutes = ms / 60000, seconds = ms / 1000 % 60, rest = ms % 1000;
  out += open;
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
  out += close;
}

// The words of a timed line, with times for the line's copy at the first of
// its time tags: the word times count from the time tag they follow, the
// latest not after the first word time (else the earliest), so that every
// copy of a repeated line is sung the same way.
std::int64_t wordsOfLine(const TLineRead& r, std::vector<TTimedWord>& words) {
  words.clear();
  if (r.Stamps.empty()) return 0;
  const std::int64_t first = r.Stamps.front().TimeMs;
  std::int64_t base = *std::min_element(r.Times.begin(), r.Times.end());
  for (std::int64_t t : r.Times)
    if (t <= first && t > base) base = t;
  words = WordsFromStamps(r.Text, r.Stamps, base);
  return base;
}

void applyOffset(std::int64_t& ms, std::int64_t offset) {
  ms = std::max<std::int64_t>(0, ms - offset);
}

}  // namespace

TTimedLyrics ParseLrc(const std::u16string& text) {
  TTimedLyrics out;
  TLineRead r;
  std::vector<TTimedWord> words;
  std::size_t units = 0;
  forEachLine(text, [&](TView line) {
    switch (readLine(line, r)) {
      case LineKind::Timed: {
        const std::int64_t base = wordsOfLine(r, words);
        // A word takes about as much memory as a dozen units of text.
        const std::size_t lineUnits = r.Text.size() + words.size() * 12;
        for (std::int64_t t : r.Times) {
          units += lineUnits;
          if (out.Lines.size() >= kMaxLrcLines || units > kMaxLrcTextUnits) break;
          out.Lines.push_back({t, r.Text, words});
          for (TTimedWord& w : out.Lines.back().Words) w.TimeMs += t - base;
        }
        break;
      }
      case LineKind::Header: {
        const std::u16string& name = r.TagName;
        const std::u16string& value = r.TagValue;
        if (name == u"ar") out.Artist = value;
        if (name == u"ti") out.Title = value;
        if (name == u"al") out.Album = value;
        if (name == u"by") out.By = value;
        if (name == u"la") out.Language = value;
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
  for (TTimedLine& l : out.Lines) {
    applyOffset(l.TimeMs, out.OffsetMs);
    for (TTimedWord& w : l.Words) {
      std::int64_t end = w.TimeMs + w.DurationMs;
      applyOffset(w.TimeMs, out.OffsetMs);
      applyOffset(end, out.OffsetMs);
      w.DurationMs = end - w.TimeMs;
    }
  }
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
  SetWordDurations(out.Lines);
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
  header(u"la", lyrics.Language);
  if (lyrics.LengthMs > 0) {
    std::u16string t;
    appendTimeTag(t, lyrics.LengthMs);
    out += u"[length:" + t.substr(1, t.size() - 2) + u"]\n";
  }
  for (const TTimedLine& l : lyrics.Lines) {
    appendTimeTag(out, l.TimeMs);
    for (const TStampedPiece& piece : StampedPieces(l)) {
      if (piece.Stamped) appendTimeTag(out, piece.TimeMs, u'<', u'>');
      out += piece.Text;
    }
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
