/*
 * Publishes the player on the session bus as an MPRIS player. The three adaptors attached in the
 * constructor pass their calls here, and each playback change makes announce recompute every
 * Player property and send PropertiesChanged with only those that differ from lastPlayer_.
 * Metadata reads a file's tag once and caches the result; artUrl writes the embedded front cover
 * to a file named by its SHA-1, or falls back to a picture in the track's folder. registerOnBus
 * must succeed before any signal goes out. Positions are milliseconds in the playback and
 * microseconds on the bus.
 */
#include "mpris_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/media_device.h"
#include "platform/user_files.h"
#include "player/track_folder.h"
#include "player/file_names.h"
#include "player/ui/player_window.h"
#include "shell/mpris_adaptors.h"
#include "shell/mpris_metadata.h"
#include "shell/mpris_track_list.h"
#include "tags/tag_facade.h"

namespace varlo::shell {

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString fromU16(const std::u16string& s) { return QString::fromStdU16String(s).trimmed(); }

// A picture beside the track: one named as a cover first, else the first in
// name order. It comes from the folder's listing that the slideshow reads, and
// is chosen again only when the folder was read again.
QString folderPicture(const QString& track) {
  // These are static, so the choice is shared by every call: whenever TrackFolder reports the same
  // Listing value as last time, the earlier answer comes back unchanged.
  static std::uint64_t chosenFrom = 0;
  static QString chosen;
  const std::string folder = player::FileNameBytes(QFileInfo(track).absolutePath());
  const player::TTrackFolder& entries = player::TrackFolder(folder);
  if (entries.Listing == chosenFrom) return chosen;
  chosenFrom = entries.Listing;
  std::vector<std::string> names;
  // Hidden files are not offered.
  for (const std::string& name : entries.Art)
    if (name[0] != '.') names.push_back(name);
  // Sorting by name without regard to case comes first, so the earlier name wins within each
  // group.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return player::FileNameText(a).compare(player::FileNameText(b), Qt::CaseInsensitive) <
           0;
  });
  // stable_partition moves cover, folder and front (any case, any extension) to the front and
  // keeps the sorted order. For example, [a.jpg, b.jpg, Cover.png] becomes [Cover.png, a.jpg,
  // b.jpg].
  std::stable_partition(names.begin(), names.end(), [](const std::string& name) {
    const QString base = QFileInfo(player::FileNameText(name)).completeBaseName().toLower();
    return base == QLatin1String("cover") || base == QLatin1String("folder") ||
           base == QLatin1String("front");
  });
  chosen.clear();
  for (const std::string& name : names) {
    // The folder and the name are joined with exactly one slash, even when the folder already ends
    // in one.
    const QString path =
        player::FileNameText(folder.back() == '/' ? folder + name : folder + "/" + name);
    const QFileInfo file(path);
    // The first name that is still a readable regular file wins; if none is, chosen stays empty
    // and an empty string is returned.
    if (file.isFile() && file.isReadable()) {
      chosen = path;
      break;
    }
  }
  return chosen;
}

}  // namespace

MprisService::MprisService(player::Playback* playback, QObject* parent)
    : QObject(parent), playback_(playback) {
  // The adaptors are children of this object, so registerObject with ExportAdaptors publishes all
  // three together.
  new MprisRootAdaptor(this);
  new MprisPlayerAdaptor(this);
  new MprisTrackListAdaptor(this, playback_);
  using player::Playback;
  // A track loaded again (repeat one) is a new track to the clients too.
  connect(playback_, &Playback::trackChanged, this, [this] {
    // Dropping the cached Metadata makes announce treat it as changed, even when the same file
    // with the same tags is loaded again.
    lastPlayer_.remove(QStringLiteral("Metadata"));
    announce();
  });
  // The length is part of the metadata.
  connect(playback_, &Playback::lengthChanged, this, [this] { announce(); });
  connect(playback_, &Playback::modesChanged, this, [this] { announce(); });
  // A single-shot timer with zero interval gathers a burst of listChanged signals into a single
  // announce on the next pass of the event loop.
  listAnnouncement_.setSingleShot(true);
  listAnnouncement_.setInterval(0);
  connect(&listAnnouncement_, &QTimer::timeout, this, [this] { announce(); });
  connect(playback_, &Playback::listChanged, &listAnnouncement_, qOverload<>(&QTimer::start));
  connect(playback_, &Playback::stateChanged, this, [this] { announce(); });
  connect(playback_, &Playback::volumeChanged, this, [this] { announce(); });
  // Playback seeks are in milliseconds and MPRIS counts microseconds, so 1500 ms is sent as
  // 1500000.
  connect(playback_, &Playback::seeked, this,
          [this](std::int64_t ms) { emit Seeked(qlonglong(ms) * 1000); });
}

MprisService::~MprisService() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QString::fromLatin1(kMprisObjectPath));
  bus.unregisterService(QString::fromLatin1(kMprisServiceName));
  // The cover file written for the last track is not left behind.
  if (!coverFile_.isEmpty()) QFile::remove(coverFile_);
}

// Exports the object first and then claims a bus name. If no name can be had, the object is
// withdrawn again, so a false answer leaves nothing on the bus.
bool MprisService::registerOnBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  if (!bus.registerObject(QString::fromLatin1(kMprisObjectPath), this,
                          QDBusConnection::ExportAdaptors))
    return false;
  // A second player of the same user on this bus (a portable copy) takes an
  // instance name, as the interface allows.
  QString name = QString::fromLatin1(kMprisServiceName);
  if (!bus.registerService(name)) {
    // For example, with process id 4321 the name becomes the base name followed by
    // ".instance4321".
    name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    if (!bus.registerService(name)) {
      bus.unregisterObject(QString::fromLatin1(kMprisObjectPath));
      return false;
    }
  }
  registered_ = true;
  // This is the baseline for announce: the first PropertiesChanged carries only what differs from
  // the state at registration.
  lastPlayer_ = playerProperties();
  return true;
}

void MprisService::setLyrics(const QString& fileName, const QString& text) {
  // Setting the same lyrics for the same file again sends no announcement.
  if (fileName == lyricsFile_ && text == lyrics_) return;
  lyricsFile_ = fileName;
  lyrics_ = text;
  announce();
}

void MprisService::Raise() { emit raiseRequested(); }

void MprisService::Quit() { emit quitRequested(); }

void MprisService::Next() {
  if (CanGoNext()) playback_->next();
}

void MprisService::Previous() {
  if (CanGoPrevious()) playback_->previous();
}

void MprisService::Pause() { playback_->pause(); }

void MprisService::PlayPause() { playback_->playPause(); }

void MprisService::Stop() { playback_->stop(); }

void MprisService::Play() { playback_->play(); }

// offsetUs is in microseconds and may be negative. At 10000 ms, an offset of -15000000 gives -5000
// ms, which is clamped to 0; integer division drops any part below a millisecond.
void MprisService::Seek(qlonglong offsetUs) {
  if (!CanSeek()) return;
  const qlonglong target = playback_->position() + offsetUs / 1000;
  // Past the end is the next track, as the interface asks.
  if (target >= playback_->length()) {
    Next();
    return;
  }
  playback_->seek(std::max<qlonglong>(target, 0));
}

void MprisService::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs) {
  // A trackId other than the current one's is ignored, so a request made for an earlier track
  // cannot move the newer one.
  if (!CanSeek() || trackId != currentTrackId()) return;
  const qlonglong ms = positionUs / 1000;
  // Negative positions and positions past the length are ignored; a position exactly at the length
  // is allowed.
  if (ms < 0 || ms > playback_->length()) return;
  // Playing, paused or stopped, the track stays as it was.
  playback_->seek(ms);
}

void MprisService::OpenUri(const QString& uri) {
  const QUrl url(uri);
  if (!url.isLocalFile()) return;
  emit openRequested({player::LocalFileName(url)});
}

QString MprisService::PlaybackStatus() const {
  switch (playback_->state()) {
    case player::Playback::Playing:
      return QStringLiteral("Playing");
    case player::Playback::Paused:
      return QStringLiteral("Paused");
    default:
      return QStringLiteral("Stopped");
  }
}

QDBusObjectPath MprisService::currentTrackId() const {
  const int index = playback_->current();
  // With no open file or no current index, the answer is the NoTrack path.
  if (!playback_->isOpen() || index < 0) return noTrackPath();
  // The path is built from the track list's id for the current index, not from the index itself.
  return trackPath(playback_->tracks()->id(index));
}

// For example, id 7 gives /org/varloplayer/VarloPlayer/track/7, and trackPathId reads 7 back from
// it.
QDBusObjectPath trackPath(std::uint32_t id) {
  return QDBusObjectPath(QStringLiteral("/org/varloplayer/VarloPlayer/track/") + QString::number(id));
}

QDBusObjectPath noTrackPath() {
  return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

// The inverse of trackPath. It answers false for any other prefix, or for a tail that is not an
// unsigned number; in that case toUInt sets id to 0.
bool trackPathId(const QDBusObjectPath& path, std::uint32_t& id) {
  static const QString prefix = QStringLiteral("/org/varloplayer/VarloPlayer/track/");
  const QString text = path.path();
  if (!text.startsWith(prefix)) return false;
  bool ok = false;
  id = text.mid(prefix.size()).toUInt(&ok);
  return ok;
}

// Not const, because it fills the cache. With no open file it empties the cache and answers an
// empty map.
QVariantMap MprisService::Metadata() {
  const QString track = playback_->isOpen() ? playback_->currentFile() : QString();
  if (track.isEmpty()) {
    metadataFile_.clear();
    metadata_.clear();
    return {};
  }
  QVariantMap out;
  // For the same file as last time the cached map is reused and the tag is not read again.
  if (track == metadataFile_) {
    out = metadata_;
  } else {
    // Read once per track, with a tag object of its own.
    tags::TID3v2 tag;
    QString title, album;
    QStringList artists;
    QVariantMap extra;
    try {
      tag.SetFileName(player::FileNameBytes(track));
      tag.SetActive(true);
      title = fromU16(tag.Texts().Title());
      album = fromU16(tag.Texts().Album());
      const tags::TStringList& lead = tag.Texts().LeadArtist();
      // Empty lead-artist entries are skipped; if none is left, the band stands in as the artist.
      for (int i = 0; i < lead.Count(); ++i)
        if (!fromU16(lead.Strings(i)).isEmpty()) artists << fromU16(lead.Strings(i));
      if (artists.isEmpty() && !fromU16(tag.Texts().Band()).isEmpty())
        artists << fromU16(tag.Texts().Band());
      extra = extraTrackMetadata(tag);
    } catch (const std::exception&) {
      // An unreadable tag leaves the file's name as the title.
    }
    // With no title in the tag, or after an exception, the base name is used instead: "01
    // Song.mp3" gives "01 Song", passed through ShownFileName.
    if (title.isEmpty()) title = player::ShownFileName(QFileInfo(track).completeBaseName());
    out.insert(QStringLiteral("xesam:title"), title);
    if (!artists.isEmpty()) out.insert(QStringLiteral("xesam:artist"), artists);
    if (!album.isEmpty()) out.insert(QStringLiteral("xesam:album"), album);
    out.insert(QStringLiteral("xesam:url"),
               player::LocalFileUrl(track).toString(QUrl::FullyEncoded));
    // insert(map) lets keys from extra replace any that are already present.
    out.insert(extra);
    const QString art = artUrl(track);
    if (!art.isEmpty()) out.insert(QStringLiteral("mpris:artUrl"), art);
    // The cache holds the map without trackid and length, which are added fresh on every call
    // below.
    metadataFile_ = track;
    metadata_ = out;
  }
  // The lyrics shown are the window's to say: timed, from the network or the file's own.
  if (lyricsFile_ == track) {
    out.remove(QStringLiteral("xesam:asText"));
    if (!lyrics_.trimmed().isEmpty()) out.insert(QStringLiteral("xesam:asText"), lyrics_);
  }
  out.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(currentTrackId()));
  // Milliseconds are turned into microseconds.
  out.insert(QStringLiteral("mpris:length"), qlonglong(playback_->length()) * 1000);
  return out;
}

// Names the file by the SHA-1 of its bytes, so the same picture keeps the same file and URL, and a
// different picture replaces the previous file. When there is no cover, no folder, or the write
// fails, the picture in the track's folder is used instead.
QString MprisService::artUrl(const QString& track) {
  // The front cover in the tag, written where the desktop can read it.
  tags::TByteBlock cover;
  std::string className;
  try {
    tags::TID3v2 tag;
    tag.SetFileName(player::FileNameBytes(track));
    tag.SetActive(true);
    tag.Images().Pictures().LoadPictures();
    const tags::TID3Picture& front = tag.Images().Pictures().CoverFront();
    cover = front.Data();
    className = front.ClassName();
  } catch (const std::exception&) {
  }
  if (!cover.empty()) {
    const QByteArray bytes(reinterpret_cast<const char*>(cover.data()),
                           static_cast<qsizetype>(cover.size()));
    // Only the PNG image class gives ".png"; every other picture is named ".jpg".
    const QString ext = className == "TPngImage" ? QStringLiteral("png") : QStringLiteral("jpg");
    const QString folder = coverFolder_;
    const QString path =
        folder + u'/' +
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()) +
        u'.' + ext;
    if (folder.isEmpty()) {
      // Nowhere to write it: the folder's picture serves.
    } else if (path != coverFile_) {
      // Only one cover file exists at a time: the old one is removed before the new one is
      // written.
      if (!coverFile_.isEmpty()) QFile::remove(coverFile_);
      coverFile_.clear();
      // On any failure to create the folder or write the file, coverFile_ stays empty and the
      // folder picture is offered instead.
      if (platform::CreateUserFolders(QFile::encodeName(folder).toStdString()) &&
          platform::ReplaceFile(QFile::encodeName(path).toStdString(), bytes.toStdString()) == 0)
        coverFile_ = path;
    }
    if (!coverFile_.isEmpty()) return QUrl::fromLocalFile(coverFile_).toString(QUrl::FullyEncoded);
  }
  const QString picture = folderPicture(track);
  return picture.isEmpty() ? QString() : QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded);
}

double MprisService::Volume() const {
  // For example, a playback volume of half kMaxVolume gives 0.5.
  return std::clamp(playback_->volume() / double(platform::kMaxVolume), 0.0, 1.0);
}

void MprisService::SetVolume(double volume) {
  if (std::isnan(volume)) return;
  // The value is clamped to 0..1 first and then rounded to the nearest step of the playback's
  // volume.
  playback_->setVolume(
      static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * platform::kMaxVolume)));
}

qlonglong MprisService::Position() const { return qlonglong(playback_->position()) * 1000; }

bool MprisService::CanGoNext() const { return playback_->hasNext(); }

bool MprisService::CanGoPrevious() const { return playback_->hasPrevious(); }

bool MprisService::CanPlay() const {
  // Playing is possible with a file open, or with anything in the list.
  return playback_->isOpen() || playback_->tracks()->count() > 0;
}

bool MprisService::CanPause() const { return playback_->isOpen(); }

// A length of 0 turns seeking off.
bool MprisService::CanSeek() const { return playback_->isOpen() && playback_->length() > 0; }

// These are all the properties that announce compares. Position is not among them, so it never
// causes PropertiesChanged; clients learn of jumps through Seeked.
QVariantMap MprisService::playerProperties() {
  return {{QStringLiteral("PlaybackStatus"), PlaybackStatus()},
          {QStringLiteral("Metadata"), Metadata()},
          {QStringLiteral("Volume"), Volume()},
          {QStringLiteral("CanGoNext"), CanGoNext()},
          {QStringLiteral("CanGoPrevious"), CanGoPrevious()},
          {QStringLiteral("CanPlay"), CanPlay()},
          {QStringLiteral("CanPause"), CanPause()},
          {QStringLiteral("CanSeek"), CanSeek()},
          {QStringLiteral("LoopStatus"), LoopStatus()},
          {QStringLiteral("Shuffle"), Shuffle()}};
}

QString loopStatusName(player::TRepeatMode mode) {
  switch (mode) {
    case player::rmOne:
      return QStringLiteral("Track");
    case player::rmAll:
      return QStringLiteral("Playlist");
    default:
      return QStringLiteral("None");
  }
}

// The inverse of loopStatusName: only "None", "Playlist" and "Track" match, and any other name
// leaves mode untouched and answers false.
bool loopStatusMode(const QString& name, player::TRepeatMode& mode) {
  for (const player::TRepeatMode m : {player::rmOff, player::rmAll, player::rmOne})
    if (name == loopStatusName(m)) {
      mode = m;
      return true;
    }
  return false;
}

QString MprisService::LoopStatus() const { return loopStatusName(playback_->repeat()); }

void MprisService::SetLoopStatus(const QString& status) {
  player::TRepeatMode mode;
  // Unknown status names are ignored.
  if (loopStatusMode(status, mode)) playback_->setRepeat(mode);
}

bool MprisService::Shuffle() const { return playback_->shuffle(); }

void MprisService::SetShuffle(bool on) { playback_->setShuffle(on); }

// Compares each property with lastPlayer_ by QVariant equality and sends only the ones that
// differ; a pause, for example, sends PlaybackStatus unless some other value also moved.
void MprisService::announce() {
  if (!registered_) return;
  QVariantMap now;
  try {
    now = playerProperties();
  } catch (const std::exception&) {
    // A std::exception while the values are gathered skips this round; lastPlayer_ keeps the old
    // values, so the next announce still reports the change.
    return;
  }
  QVariantMap changed;
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (lastPlayer_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  lastPlayer_ = now;
  if (!changed.isEmpty()) emitChanged(kPlayerInterface, changed);
}

void MprisService::emitChanged(const QString& interface, const QVariantMap& changed) {
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kMprisObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  // No property is listed as invalidated, because every changed value is sent in full.
  signal << interface << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

}  // namespace varlo::shell
