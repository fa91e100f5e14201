// Where a track's timed lyrics come from, first found wins: a synchronised
// lyrics frame of content type lyrics, an ".lrc" file beside the track with
// the same base name (any letter case), a plain lyrics frame holding LRC.
// Among frames of several languages: the one the user picked, else the one in
// the user's language, else English, else the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/lrc_lyrics.h"
#include "player/lyrics_language.h"

namespace varlo::tags {
class TID3Controller;
class TID3FileInfo;
class TID3SyncedLyricsFrame;
}  // namespace varlo::tags

namespace varlo::player {

enum TTimedLyricsOrigin : std::uint8_t {
  tloNone = 0,
  tloSyncedFrame = 1,  // SYLT
  tloLrcFile = 2,      // the ".lrc" beside the track
  tloLyricsFrame = 3,  // USLT whose text is LRC
};

struct TTimedLyricsFound {
  TTimedLyricsOrigin Origin = tloNone;
  TTimedLyrics Lyrics;
  std::string LrcPath;  // the ".lrc" file found beside the track, read or not
  // Why that file could not be used (empty when it was, or when there was none).
  std::string Message;
  // With lyrics from the tag: every frame of the origin's kind that holds timed
  // lyrics, in the tag's order, and which of them Lyrics holds (-1: none).
  std::vector<TLyricsFrameKey> Versions;
  int Chosen = -1;
  // The versions not shown, to offer instead.
  std::vector<TLyricsFrameKey> Others() const;
};

// What decides among timed lyrics frames of several languages.
struct TLyricsPreference {
  // The user's language as a frame code; empty: none (only English is
  // preferred then). UserLyricsLanguage() gives the locale's.
  std::string UserLanguage = UserLyricsLanguage();
  // A version the user picked: the frame of this language and description
  // when the tag has it, else the first of this language. Ignored when the
  // language is empty or the tag has neither.
  TLyricsFrameKey Pick;
};

// 16 MiB: lyrics of any real song are a few KiB; the cap keeps a wrong file
// from exhausting the player.
inline constexpr std::size_t kMaxLyricsFileBytes = 16u << 20;

// The timed lyrics of the track whose tag is open in tag (an inactive tag has
// no frames; the ".lrc" is still looked for beside trackPath).
TTimedLyricsFound FindTimedLyrics(tags::TID3Controller& tag, const std::string& trackPath,
                                  const TLyricsPreference& preference = {});

// The tag's own timed lyrics: a synchronised lyrics frame of content type
// lyrics, else a plain lyrics frame whose text is LRC; the preference chooses
// among several.
TTimedLyricsFound TimedLyricsInTag(tags::TID3Controller& tag,
                                   const TLyricsPreference& preference = {});

// Which of the versions the preference chooses: the pick, the user's
// language, English, the first; -1 when there are none.
int ChooseLyricsVersion(const std::vector<TLyricsFrameKey>& versions,
                        const TLyricsPreference& preference);

// The lines of a synchronised lyrics frame in milliseconds. Entries that start
// with a line feed start a line; when some do, the others continue the line
// before them as its syllables, and then every line of the frame has its
// entries as words. msPerMpegFrame converts MPEG-frame times.
std::vector<TTimedLine> SyncedLyricsLines(const tags::TID3SyncedLyricsFrame& frame,
                                          double msPerMpegFrame);

// The duration of one MPEG audio frame of the file, in milliseconds (26.12
// for 44.1 kHz Layer III); 0 when the file has no valid frame header.
double MillisecondsPerMpegFrame(const tags::TID3FileInfo& info);

// The ".lrc" beside the track with its base name, found in one read of the
// folder: the exact name when it is there, else the first by name whose
// letter case differs. Empty when there is none.
std::string FindLrcBeside(const std::string& trackPath);

// Reads a regular file of at most maxBytes into bytes without waiting on a
// pipe or device. False with the reason in error ("not a regular file",
// "larger than 16 MiB", or the system's text).
bool ReadLyricsFile(const std::string& path, std::string& bytes, std::string& error,
                    std::size_t maxBytes = kMaxLyricsFileBytes);

}  // namespace varlo::player
