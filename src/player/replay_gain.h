// ReplayGain: the loudness correction a file's tag carries, and the gain a
// track plays at by the user's choice of mode, pre-amp and clipping guard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varlo::tags {
class TID3Controller;
}

namespace varlo::player {

// Stored in the settings file; the ordinals stay.
enum TReplayGainMode : std::uint8_t {
  rgOff = 0,
  rgTrack = 1,
  rgAlbum = 2,
  // The album's gain while the list plays an album in order, the track's otherwise.
  rgAlbumInOrder = 3
};

// How far the pre-amp and the gain for untagged files reach either way.
inline constexpr double kMaxPreampDb = 12.0;

struct TReplayGainSettings {
  TReplayGainMode Mode = rgOff;
  double PreampDb = 0;
  // For files without any gain tag.
  double FallbackDb = 0;
  // Lowers the gain so that the stored peak stays below full scale.
  bool PreventClipping = true;

  bool operator==(const TReplayGainSettings& o) const {
    return Mode == o.Mode && PreampDb == o.PreampDb && FallbackDb == o.FallbackDb &&
           PreventClipping == o.PreventClipping;
  }
  bool operator!=(const TReplayGainSettings& o) const { return !(*this == o); }
};

// Gains in dB, peaks as a fraction of full scale; what the tag lacks stays empty.
struct TReplayGainTags {
  std::optional<double> TrackGain, TrackPeak, AlbumGain, AlbumPeak;
};

// "-6.48 dB", "+2.1 dB", "-6.48", "-7.0 LU": the number, false when the text is
// none of these. The decimal point is a point whatever the locale.
bool ParseReplayGainNumber(const std::string& text, double& out);

// TXXX frames REPLAYGAIN_TRACK_GAIN, _TRACK_PEAK, REPLAYGAIN_ALBUM_GAIN and
// _ALBUM_PEAK (their description in any case); where those give no gain, the
// RVA2 frame identified "track" or "album" (its master volume). A value that
// does not parse is left out and named in problems; a gain beyond
// kMaxGainDb either way is held there and named too.
TReplayGainTags ReadReplayGainTags(tags::TID3Controller& tag, std::vector<std::string>& problems);
// The same from a file's tag; a tag that cannot be read gives nothing.
TReplayGainTags ReadReplayGainTags(const std::string& fileName, std::vector<std::string>& problems);

// The album title of a file's tag (TALB), empty when it has none or cannot be read.
std::u16string ReadAlbumTitle(const std::string& fileName);
// Titles of one album: letter case and the spaces around aside.
bool SameAlbumTitle(const std::u16string& a, const std::u16string& b);

// The gain to play at: the album's or the track's (each standing in for the
// other when missing) plus the pre-amp, or the fallback for a file without
// either; with the clipping guard no more than the matching peak allows.
// 0 with the mode off.
double ReplayGainDb(const TReplayGainTags& tags, const TReplayGainSettings& settings, bool album);

}  // namespace varlo::player
