#include "timed_lyrics_writer.h"

#include <algorithm>

#include "tags/content_frames.h"
#include "tags/controller.h"
#include "tags/synced_lyrics_frame.h"

namespace varlo::player {

tags::TID3SyncedLyricsFrame* PutTimedLyrics(tags::TID3Controller& tag,
                                            const std::vector<TTimedLine>& lines) {
  std::vector<tags::TID3SyncedText> entries;
  for (const TTimedLine& l : lines) {
    const auto ms = static_cast<std::uint32_t>(std::clamp<std::int64_t>(l.TimeMs, 0, 0xFFFFFFFF));
    entries.push_back({(entries.empty() ? u"" : u"\n") + l.Text, ms});
  }
  auto* sylt = tags::TID3SyncedLyricsFrame::FindOrCreate(&tag, tags::sctLyrics);
  if (sylt->Language().size() != 3) sylt->SetLanguage("eng");
  sylt->SetTimestampFormat(tags::tfMilliseconds);
  sylt->SetLines(entries);
  PutPlainLyrics(tag, PlainText(lines));
  return sylt;
}

tags::TID3ContentFrame* PutPlainLyrics(tags::TID3Controller& tag, const std::u16string& text) {
  auto* uslt = tags::TID3ContentFrame::FindOrCreate(&tag, tags::fiUnsyncedLyrics);
  if (uslt->Language().size() != 3) uslt->SetLanguage("eng");
  uslt->SetText(text);
  return uslt;
}

}  // namespace varlo::player
