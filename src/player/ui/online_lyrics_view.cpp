// Lyrics from the network for a track that has none of its own: asked for
// once per track, shown like the file's own, and written into the file only
// when the user chooses "Save lyrics into the file".
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <exception>

#include "player/lrc_lyrics.h"
#include "player/online_lyrics_setting.h"
#include "player/timed_lyrics_writer.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"
#include "tags/tag_facade.h"
#include "tags/text_codec.h"

namespace varlo::player::ui {

void PlayerWindow::askOnlineLyrics() {
  if (!settingsStorage_) return;
  const TOnlineLyricsChoice choice = ReadOnlineLyricsChoice(*settingsStorage_);
  if (!choice.Enabled) return;
  web::TLyricsQuery query;
  // The track's own artist: the album's (TPE2) may be "Various Artists".
  const auto& leadArtists = id3v2_->Texts().LeadArtist();
  for (int i = 0; i < leadArtists.Count() && query.Artist.empty(); ++i)
    query.Artist = leadArtists.Strings(i);
  if (query.Artist.empty()) query.Artist = details_.Artist();
  query.Title = id3v2_->Texts().Title();
  query.Album = id3v2_->Texts().Album();
  if (query.Artist.empty() || query.Title.empty()) return;
  if (playback_->isOpen())
    query.DurationSec = static_cast<int>(
        std::clamp<std::int64_t>((playback_->length() + 500) / 1000, 0, 24 * 3600));
  web::TOnlineLyricsSettings settings;
  settings.Api = web::LyricsApiFrom(choice.Api);
  settings.CacheFolder = web::LyricsCacheFolder(QFile::encodeName(cacheFolder_).toStdString());
  const std::string path = timed_->trackPath;
  timed_->Online.Start(query, settings, this, [this, path](const web::TOnlineLyrics& found) {
    if (path != timed_->trackPath || found.Status != web::olsFound || found.Text.empty()) return;
    timed_->OnlineText = found.Text;
    timed_->OnlineSynced = found.Synced;
    refreshTrackDetails(false);
  });
}

void PlayerWindow::saveLyricsIntoFile() {
  if (!isShowingOnlineLyrics()) return;
  const std::string path = timed_->trackPath;
  try {
    tags::TID3v2 tag;
    tag.SetFileName(path);
    tag.SetActive(true);
    if (timed_->OnlineSynced)
      PutTimedLyrics(tag, ParseLrc(timed_->OnlineText).Lines);
    else
      PutPlainLyrics(tag, timed_->OnlineText);
    tag.Commit();
  } catch (const std::exception& e) {
    showError(this, tr("The lyrics could not be saved into \"%1\"; the file is unchanged.\n\n%2")
                        .arg(QFileInfo(QFile::decodeName(path.c_str())).fileName(),
                             QString::fromUtf8(e.what())));
    return;
  }
  refreshTrackDetails(false);
}

}  // namespace varlo::player::ui
