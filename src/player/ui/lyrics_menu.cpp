// The lyrics' items of the context menu: lyrics from the network saved into
// the file, the other languages of the track's timed lyrics, and timing plain
// lyrics by tapping along.
#include <QLocale>
#include <QMenu>
#include <QString>

#include "player/file_names.h"
#include "player/tap_along.h"
#include "player/ui/interface_translation.h"
#include "player/ui/player_window.h"
#include "player/ui/tap_along_view.h"
#include "tags/tag_facade.h"
#include "tags/text_codec.h"

namespace varlo::player::ui {

namespace {

// "Hebrew (עברית)" for "heb"; the code itself for a language Qt does not know.
// Qt names languages only in English and in their own words: an interface in
// another language shows the language's own name alone.
QString languageName(const std::string& code) {
  const QString two = QString::fromStdString(LrcLanguageTag(code));
  const QLocale locale(two);
  if (two.isEmpty() || locale.language() == QLocale::C)
    return code.empty() ? QStringLiteral("?") : QString::fromStdString(code);
  const QString name = QLocale::languageToString(locale.language());
  const QString native = locale.nativeLanguageName();
  if (InterfaceTranslation::language().language() != QLocale::English && !native.isEmpty())
    return native;
  // "American English" says nothing more than "English".
  return native.isEmpty() || native.contains(name, Qt::CaseInsensitive)
             ? name
             : QStringLiteral("%1 (%2)").arg(name, native);
}

}  // namespace

void PlayerWindow::addLyricsMenuItems(QMenu& menu) {
  if (!timed_) return;
  menu.addSeparator();
  if (isShowingOnlineLyrics())
    menu.addAction(tr("Save lyrics into the file"), this, [this] { saveLyricsIntoFile(); });
  // The other languages of the timed lyrics, to show instead.
  if (isLyricsTimed())
    for (const TLyricsFrameKey& key : timed_->Found.Others()) {
      QString text = tr("Show the lyrics in %1").arg(languageName(key.Language));
      if (!key.Description.empty())
        text += QStringLiteral(" \u201c%1\u201d").arg(QString::fromStdU16String(key.Description));
      menu.addAction(text, this, [this, key] { showLyricsVersion(key); });
    }
  if (playback_->isOpen())
    menu.addAction(tr("Time the lyrics\u2026"), this, [this] { timeTheLyrics(); });
}

void PlayerWindow::showLyricsVersion(const TLyricsFrameKey& key) {
  std::string error;
  const bool kept = timed_->VersionStore->SetPick(timed_->trackPath, key, error);
  refreshTrackDetails(false);
  if (!kept)
    showLyricsNote(tr("(not kept for the next start: %1)").arg(QString::fromStdString(error)));
}

void PlayerWindow::timeTheLyrics() {
  if (!playback_->isOpen()) return;
  if (tapAlongView_) {
    tapAlongView_->raise();
    tapAlongView_->activateWindow();
    return;
  }
  TapAlongTrack track;
  track.FileName = playback_->currentFile();
  const std::string path = FileNameBytes(track.FileName);
  try {
    tags::TID3v2 tag;
    tag.SetFileName(path);
    tag.SetActive(true);
    TLyricsPreference preference;
    preference.Pick =
        timed_->VersionStore ? timed_->VersionStore->Pick(timed_->trackPath) : TLyricsFrameKey();
    const TUntimedLyrics found = FindUntimedLyrics(tag, path, preference);
    track.Text = found.Text;
    track.Key = found.Key;
    for (int i = 0; i < tag.Texts().LeadArtist().Count() && track.Artist.empty(); ++i)
      track.Artist = tag.Texts().LeadArtist().Strings(i);
    if (track.Artist.empty()) track.Artist = tag.Texts().Band();
    track.Title = tag.Texts().Title();
    track.Album = tag.Texts().Album();
  } catch (const std::exception&) {
    // A tag that cannot be read leaves the user to paste the lines.
  }
  auto* view = new TapAlongView(playback_, std::move(track), this);
  tapAlongView_ = view;
  connect(view, &TapAlongView::saved, this, [this](const QString& fileName) {
    // The timed lyrics follow the song at once, from its start, unless
    // another track plays by now.
    if (playback_->currentFile() != fileName) return;
    refreshTrackDetails(false);
    playback_->seek(0);
    playback_->play();
    followLyrics();
  });
  view->show();
  view->raise();
  view->activateWindow();
}

}  // namespace varlo::player::ui
