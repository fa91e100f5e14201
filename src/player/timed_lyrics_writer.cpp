/*
 * Writes timed lyric lines into an ID3 tag's synchronised (SYLT) and unsynchronised (USLT) lyrics
 * frames. Each write reuses the frame whose language and description match the key, or adds one.
 * SyncedEntries turns lines into SYLT entries through StampedPieces. PutSyncedLyrics and
 * PutPlainLyrics each find or add their own frame, and PutTimedLyrics calls both, the plain copy
 * built by PlainText. Every lookup and every new frame resolves an empty key language to
 * DefaultLyricsLanguage().
 */
#include "timed_lyrics_writer.h"

#include <algorithm>

#include "tags/content_frames.h"
#include "tags/controller.h"
#include "tags/frame_lookup.h"
#include "tags/synced_lyrics_frame.h"

namespace varlo::player {

namespace {

// Clamped rather than cast straight, so a negative time becomes 0 and one past 0xFFFFFFFF ms stays
// at 0xFFFFFFFF instead of wrapping.
std::uint32_t frameTime(std::int64_t ms) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, 0xFFFFFFFF));
}

std::string languageOf(const TLyricsFrameKey& key) {
  return key.Language.empty() ? DefaultLyricsLanguage() : key.Language;
}

}  // namespace

std::vector<tags::TID3SyncedText> SyncedEntries(const std::vector<TTimedLine>& lines) {
  // Without word times the first line needs no line feed; with them every
  // line does, or a one-line song would read back as a line per word.
  const bool words =
      std::any_of(lines.begin(), lines.end(), [](const TTimedLine& l) { return !l.Words.empty(); });
  std::vector<tags::TID3SyncedText> entries;
  for (const TTimedLine& l : lines) {
    // For example, lines "a" and "b" without word times give entries "a" and "\nb"; with word
    // times in any line, both start with "\n".
    const std::u16string start = entries.empty() && !words ? u"" : u"\n";
    const std::vector<TStampedPiece> pieces = StampedPieces(l);
    std::size_t next = 0;
    // The line's own entry: the first word's when it is sung at the line's
    // time, else the text before it.
    if (!pieces.empty() && (!pieces[0].Stamped || pieces[0].TimeMs == l.TimeMs)) {
      entries.push_back({start + std::u16string(pieces[0].Text), frameTime(l.TimeMs)});
      next = 1;
    } else {
      entries.push_back({start, frameTime(l.TimeMs)});
    }
    for (; next < pieces.size(); ++next)
      entries.push_back({std::u16string(pieces[next].Text), frameTime(pieces[next].TimeMs)});
  }
  return entries;
}

tags::TID3SyncedLyricsFrame* PutTimedLyrics(tags::TID3Controller& tag,
                                            const std::vector<TTimedLine>& lines,
                                            const TLyricsFrameKey& key) {
  tags::TID3SyncedLyricsFrame* sylt = PutSyncedLyrics(tag, lines, key);
  // The plain frame gets the resolved language, so the two frames always share one key.
  PutPlainLyrics(tag, PlainText(lines), {languageOf(key), key.Description});
  return sylt;
}

tags::TID3SyncedLyricsFrame* PutSyncedLyrics(tags::TID3Controller& tag,
                                             const std::vector<TTimedLine>& lines,
                                             const TLyricsFrameKey& key) {
  const std::string language = languageOf(key);
  auto* sylt = tags::FindFrameOf<tags::TID3SyncedLyricsFrame>(
      &tag, tags::fiSyncedLyrics, tags::TID3FrameClass::fcSyncedLyrics,
      [&](const tags::TID3SyncedLyricsFrame& f) {
        return f.ContentType() == tags::sctLyrics && SameLanguage(f.Language(), language) &&
               f.Description() == key.Description;
      });
  // A new frame gets content type, language and description; a matching frame keeps its own.
  // Either way the format and the whole entry list are replaced.
  if (!sylt) {
    sylt = tags::AddFrameOf<tags::TID3SyncedLyricsFrame>(&tag, tags::fiSyncedLyrics,
                                                         tags::TID3FrameClass::fcSyncedLyrics);
    sylt->SetContentType(tags::sctLyrics);
    sylt->SetLanguage(language);
    sylt->SetDescription(key.Description);
  }
  sylt->SetTimestampFormat(tags::tfMilliseconds);
  sylt->SetLines(SyncedEntries(lines));
  return sylt;
}

tags::TID3ContentFrame* PlainLyricsFrame(tags::TID3Controller& tag, const TLyricsFrameKey& key) {
  const std::string language = languageOf(key);
  return tags::FindFrameOf<tags::TID3ContentFrame>(
      &tag, tags::fiUnsyncedLyrics, tags::TID3FrameClass::fcContent,
      [&](const tags::TID3ContentFrame& f) {
        return SameLanguage(f.Language(), language) && f.Description() == key.Description;
      });
}

tags::TID3ContentFrame* PutPlainLyrics(tags::TID3Controller& tag, const std::u16string& text,
                                       const TLyricsFrameKey& key) {
  const std::string language = languageOf(key);
  auto* uslt = PlainLyricsFrame(tag, key);
  if (!uslt) {
    uslt = tags::AddFrameOf<tags::TID3ContentFrame>(&tag, tags::fiUnsyncedLyrics,
                                                    tags::TID3FrameClass::fcContent);
    uslt->SetLanguage(language);
    uslt->SetDescription(key.Description);
  }
  // Replaces the frame's whole text, not appended.
  uslt->SetText(text);
  return uslt;
}

}  // namespace varlo::player
