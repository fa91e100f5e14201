/*
 * Builds the texts shown for a track from its ID3 tag and a catalogue of rows. ReadTrack checks
 * the file exists, reopens the tag on it and keeps its artist and lyrics. ComposeDetails then
 * reads each checked row's value through PropertyValueText and joins labels and values with CR LF,
 * choosing Hebrew labels when any value is Hebrew. Call ReadTrack first: FFileName, which
 * PropertyValueText uses for file name rows, is set only there.
 */
#include "track_details.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "platform/file_names.h"
#include "tags/content_frames.h"
#include "tags/id3_error.h"
#include "tags/list_frames.h"
#include "tags/text_codec.h"
#include "tags/text_frames.h"

namespace varlo::player {

using tags::TID3FrameID;

namespace {

const std::u16string kCRLF = u"\r\n";

// Drops every code unit up to 32 at both ends, so "  a\t" becomes "a".
std::u16string trim(const std::u16string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] <= 32) ++b;
  while (e > b && s[e - 1] <= 32) --e;
  return s.substr(b, e - b);
}

std::u16string fromLocal(const std::string& s) {
  // strftime gives the locale's multibyte text; UTF-8 on any current system.
  return tags::FromUtf8(s);
}

}  // namespace

// For example, "a\r\nb" counts 2, with CR LF taken as one break; "a\n" counts 1, because a break
// at the very end adds no line; "" counts 0.
int LineCount(const std::u16string& text) {
  if (text.empty()) return 0;
  int lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      if (i + 1 < text.size()) ++lines;
    }
  }
  return lines;
}

std::u16string DateTimeText(tags::TDateTime value) {
  int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  tags::DecodeDate(value, y, m, d);
  tags::DecodeTime(value, h, mi, s, ms);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  char buf[128];
  std::u16string text;
  // When strftime fails or does not fit the buffer it returns 0, and the date part stays empty.
  if (std::strftime(buf, sizeof buf, "%x", &tm) > 0) text = fromLocal(buf);
  // Milliseconds count too: 00:00:00.500 still gets a time, though %X does not show them.
  if (h != 0 || mi != 0 || s != 0 || ms != 0) {
    if (std::strftime(buf, sizeof buf, "%X", &tm) > 0) text += u" " + fromLocal(buf);
  }
  return text;
}

std::u16string PropertyValueText(const TCatalogueRow& row, tags::TID3v2& tag,
                                 const std::u16string& path) {
  const std::u16string fileName = platform::ShownFileName(path);
  const int frameID = row.FrameID.value_or(0);
  // For example, "/music/a.mp3" gives "a.mp3" here and "/music/" as the path below; a name without
  // a slash gives an empty path.
  if (frameID == kFrameIDFileName) {
    const auto slash = fileName.find_last_of(u'/');
    return trim(slash == std::u16string::npos ? fileName : fileName.substr(slash + 1));
  }
  if (frameID == kFrameIDFilePath) {
    const auto slash = fileName.find_last_of(u'/');
    return trim(slash == std::u16string::npos ? std::u16string() : fileName.substr(0, slash + 1));
  }
  if (frameID >= kFrameIDPathImages && frameID <= kFrameIDOptions) return {};
  // Only the low 8 bits name the frame.
  const auto member = static_cast<TID3FrameID>(frameID & 0xFF);
  std::u16string value;
  try {
    // A row without a frame type takes -1 and falls to default, showing nothing.
    switch (row.FrameType.value_or(-1)) {
      case kFrameTypeText:
        if (auto* f = tags::TID3TextFrame::Find(&tag, member)) value = f->Text();
        break;
      case kFrameTypeTimestamp:
        if (auto* f = tags::TID3TimestampFrame::Find(&tag, member))
          value = DateTimeText(f->Value());
        break;
      case kFrameTypeNumber:
        if (auto* f = tags::TID3NumberFrame::Find(&tag, member)) {
          const std::string n = std::to_string(f->Value());
          value.assign(n.begin(), n.end());
        }
        break;
      case kFrameTypeSimpleList:
        if (tag.Active()) {
          auto* f = tags::TID3SimpleListFrame::FindOrCreate(&tag, member);
          // Each string is followed by CR LF; the final trim drops the last one.
          for (int i = 0; i < f->List().Count(); ++i) value += f->List().Strings(i) + kCRLF;
        }
        break;
      default:
        break;
    }
  } catch (const tags::EID3Error&) {
    // A row naming a frame of another kind (a hand-edited catalogue) shows
    // nothing rather than stopping the details.
    value.clear();
  }
  return trim(value);
}

bool TTrackDetails::ReadTrack(tags::TID3v2& tag, const std::u16string& fileName) {
  // When stat fails it returns before anything is touched, so the previous track's fields stay.
  struct stat st {};
  const std::string path = platform::FileNameBytes(fileName);
  if (::stat(path.c_str(), &st) != 0) return false;
  FFileName = fileName;
  // The tag is made inactive before the file name changes, then reactivated, so it opens on the
  // new file.
  tag.SetActive(false);
  tag.SetFileName(path);
  FArtist.clear();
  FLyrics = kCRLF;
  tag.SetActive(true);
  FArtist = tag.Texts().Band();
  // The lyrics text is the frame's description, CR LF, then its text.
  auto* lyrics = tags::TID3ContentFrame::FindOrCreate(&tag, tags::fiUnsyncedLyrics);
  FLyrics = lyrics->Description() + kCRLF + lyrics->Text();
  return true;
}

TComposedDetails TTrackDetails::ComposeDetails(TCatalogueTable& table, tags::TID3v2& tag,
                                               bool staticProperties) const {
  TComposedDetails out;
  const TCatalogueRow* current = table.Current();
  // Only a named current row is restored at the end; an unnamed one is not located again.
  const std::u16string remembered = current && current->Name ? *current->Name : std::u16string();

  // Every row's value is needed twice; read the tag once per row.
  std::vector<std::u16string> values(static_cast<std::size_t>(table.Count()));
  for (int i = 0; i < table.Count(); ++i) {
    const TCatalogueRow& row = table.Row(i);
    if (row.IsChecked())
      values[static_cast<std::size_t>(i)] = PropertyValueText(row, tag, FFileName);
  }
  // Hebrew is settled before any label is chosen, so every row uses the same language; the scan
  // stops at the first Hebrew value.
  for (int i = 0; i < table.Count() && !out.Hebrew; ++i)
    if (table.Row(i).IsChecked() && IsHebrewText(values[static_cast<std::size_t>(i)]))
      out.Hebrew = true;

  std::u16string scroll, names, valuesText;
  for (int i = 0; i < table.Count(); ++i) {
    const TCatalogueRow& row = table.Row(i);
    const std::u16string& v = values[static_cast<std::size_t>(i)];
    // An unchecked row or an empty value is left out of all three texts.
    if (!row.IsChecked() || v.empty()) continue;
    const std::u16string label = (out.Hebrew ? row.HebName : row.Name).value_or(u"");
    // Each piece starts with CR LF; rows Title "X" and Artist "Y" give "\r\nTitle: X\r\nArtist:
    // Y".
    scroll += kCRLF + label + u": " + v;
    names += kCRLF + label + u":";
    valuesText += kCRLF + v;
  }
  out.NamesLines = names;
  // NamesLines is filled either way; without staticProperties, Names and Values stay empty and the
  // details lead the scroll.
  if (staticProperties) {
    out.Names = names;
    out.Values = valuesText;
    out.Scroll = FLyrics;
  } else {
    out.Scroll = scroll + kCRLF + FLyrics;
  }
  // Decided from the whole scroll text, so Hebrew lyrics turn it right to left even when labels
  // are not Hebrew.
  out.ScrollRightToLeft = IsHebrewText(out.Scroll);
  if (!remembered.empty()) table.Locate(remembered);
  return out;
}

}  // namespace varlo::player
