#include "mpris_service.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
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
#include "player/ui/file_names.h"
#include "player/ui/player_window.h"
#include "shell/mpris_adaptors.h"
#include "shell/mpris_metadata.h"
#include "tags/tag_facade.h"

namespace varlo::shell {

namespace {

using player::ui::TransportButton;

constexpr int kPollMs = 500;
// Back to the track's start instead of the previous track after this much.
constexpr qint64 kRestartAfterMs = 3000;
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString fromU16(const std::u16string& s) { return QString::fromStdU16String(s).trimmed(); }

// A picture beside the track: one named as a cover first, else the first in
// name order. It comes from the folder's listing that the slideshow reads, and
// is chosen again only when the folder was read again.
QString folderPicture(const QString& track) {
  static std::uint64_t chosenFrom = 0;
  static QString chosen;
  const std::string folder = player::ui::FileNameBytes(QFileInfo(track).absolutePath());
  const player::TTrackFolder& entries = player::TrackFolder(folder);
  if (entries.Listing == chosenFrom) return chosen;
  chosenFrom = entries.Listing;
  std::vector<std::string> names;
  // Hidden files are not offered.
  for (const std::string& name : entries.Art)
    if (name[0] != '.') names.push_back(name);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return player::ui::FileNameText(a).compare(player::ui::FileNameText(b), Qt::CaseInsensitive) <
           0;
  });
  std::stable_partition(names.begin(), names.end(), [](const std::string& name) {
    const QString base = QFileInfo(player::ui::FileNameText(name)).completeBaseName().toLower();
    return base == QLatin1String("cover") || base == QLatin1String("folder") ||
           base == QLatin1String("front");
  });
  chosen.clear();
  for (const std::string& name : names) {
    const QString path =
        player::ui::FileNameText(folder.back() == '/' ? folder + name : folder + "/" + name);
    const QFileInfo file(path);
    if (file.isFile() && file.isReadable()) {
      chosen = path;
      break;
    }
  }
  return chosen;
}

}  // namespace

MprisService::MprisService(player::ui::PlayerWindow* window) : window_(window) {
  new MprisRootAdaptor(this);
  new MprisPlayerAdaptor(this);
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
}

MprisService::~MprisService() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QString::fromLatin1(kMprisObjectPath));
  bus.unregisterService(QString::fromLatin1(kMprisServiceName));
  if (!coverFile_.isEmpty()) QFile::remove(coverFile_);
}

bool MprisService::Register() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  if (!bus.registerObject(QString::fromLatin1(kMprisObjectPath), this,
                          QDBusConnection::ExportAdaptors))
    return false;
  // A second player of the same user on this bus (a portable copy) takes an
  // instance name, as the interface allows.
  QString name = QString::fromLatin1(kMprisServiceName);
  if (!bus.registerService(name)) {
    name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    if (!bus.registerService(name)) {
      bus.unregisterObject(QString::fromLatin1(kMprisObjectPath));
      return false;
    }
  }
  registered_ = true;
  lastPlayer_ = playerProperties();
  poll_.start();
  return true;
}

void MprisService::Raise() { window_->BringToFront(); }

void MprisService::Quit() { window_->close(); }

void MprisService::Next() {
  if (CanGoNext()) window_->DoNext();
  poll();
}

void MprisService::Previous() {
  auto& player = *window_->mediaPlayer();
  // Repeat and shuffle go back the way the window's own Previous does.
  const bool inOrder = window_->RepeatMode() != player::rmOff || window_->ShuffleOn();
  if (inOrder && !(player.IsOpen() && player.Position() > kRestartAfterMs)) {
    window_->PreviousTrack();
  } else if (player.IsOpen() &&
             (player.Position() > kRestartAfterMs || window_->FileIndex() <= 0)) {
    SetPosition(TrackId(), 0);
  } else if (window_->FileIndex() > 0 && window_->FileIndex() <= window_->trackListBox()->count()) {
    window_->SetFileIndex(window_->FileIndex() - 1);
    window_->LoadFile(window_->trackListBox()->itemText(window_->FileIndex()));
  }
  poll();
}

void MprisService::Pause() {
  if (PlaybackStatus() == QLatin1String("Playing"))
    window_->mediaPlayer()->Click(player::ui::btPause);
  poll();
}

void MprisService::PlayPause() {
  if (PlaybackStatus() == QLatin1String("Playing"))
    Pause();
  else
    Play();
}

void MprisService::Stop() {
  if (window_->mediaPlayer()->IsOpen()) window_->mediaPlayer()->Click(player::ui::btStop);
  poll();
}

void MprisService::Play() {
  auto& player = *window_->mediaPlayer();
  const QString status = PlaybackStatus();
  if (status == QLatin1String("Paused")) {
    player.Click(player::ui::btPause);  // resumes
  } else if (status == QLatin1String("Stopped") && player.IsOpen()) {
    player.Click(player::ui::btPlay);
  } else if (!player.IsOpen() && window_->trackListBox()->count() > 0) {
    const int index = std::clamp(window_->FileIndex(), 0, window_->trackListBox()->count() - 1);
    window_->SetFileIndex(index);
    window_->LoadFile(window_->trackListBox()->itemText(index));
  }
  poll();
}

void MprisService::Seek(qlonglong offsetUs) {
  if (!CanSeek()) return;
  auto& player = *window_->mediaPlayer();
  const qlonglong target = player.Position() + offsetUs / 1000;
  // Past the end is the next track, as the interface asks.
  if (target >= player.Length()) {
    Next();
    return;
  }
  SetPosition(TrackId(), std::max<qlonglong>(target, 0) * 1000);
}

void MprisService::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs) {
  if (!CanSeek() || trackId != TrackId()) return;
  auto& player = *window_->mediaPlayer();
  const qlonglong ms = positionUs / 1000;
  if (ms < 0 || ms > player.Length()) return;
  const bool paused = PlaybackStatus() != QLatin1String("Playing");
  player.Seek(ms);
  // The device plays on from a seek; a paused track stays paused.
  if (paused && player.Device().Mode() == platform::mpPlaying) player.Device().Pause();
  window_->positionBar()->SetPosition(static_cast<int>(std::min<qlonglong>(ms, INT32_MAX)));
  lastPositionUs_ = Position();
  lastPollMs_ = QDateTime::currentMSecsSinceEpoch();
  emit Seeked(lastPositionUs_);
}

void MprisService::OpenUri(const QString& uri) {
  const QUrl url(uri);
  if (!url.isLocalFile()) return;
  // As a file dropped on the window.
  window_->onFilesDropped({player::ui::LocalFileName(url)});
  poll();
}

QString MprisService::PlaybackStatus() const {
  auto& player = *window_->mediaPlayer();
  if (!player.IsOpen()) return QStringLiteral("Stopped");
  switch (player.Device().Mode()) {
    case platform::mpPlaying:
    case platform::mpSeeking:
      return QStringLiteral("Playing");
    case platform::mpPaused:
      return QStringLiteral("Paused");
    default:
      return QStringLiteral("Stopped");
  }
}

QDBusObjectPath MprisService::TrackId() const {
  const QString playing = window_->mediaPlayer()->FileName();
  const QComboBox& list = *window_->trackListBox();
  // The entry playing is the window's current one but for a moment; a long
  // list is not searched at every poll.
  int index = window_->FileIndex();
  if (index < 0 || index >= list.count() || list.itemText(index) != playing)
    index = list.findText(playing);
  if (!window_->mediaPlayer()->IsOpen() || index < 0)
    return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
  return QDBusObjectPath(QStringLiteral("/org/varloplayer/VarloPlayer/track/%1").arg(index));
}

QVariantMap MprisService::Metadata() {
  auto& player = *window_->mediaPlayer();
  const QString track = player.IsOpen() ? player.FileName() : QString();
  if (track.isEmpty()) {
    metadataFile_.clear();
    metadata_.clear();
    return {};
  }
  QVariantMap out;
  if (track == metadataFile_) {
    out = metadata_;
  } else {
    // Read once per track, with a tag object of its own.
    tags::TID3v2 tag;
    QString title, album;
    QStringList artists;
    QVariantMap extra;
    try {
      tag.SetFileName(player::ui::FileNameBytes(track));
      tag.SetActive(true);
      title = fromU16(tag.Texts().Title());
      album = fromU16(tag.Texts().Album());
      const tags::TStringList& lead = tag.Texts().LeadArtist();
      for (int i = 0; i < lead.Count(); ++i)
        if (!fromU16(lead.Strings(i)).isEmpty()) artists << fromU16(lead.Strings(i));
      if (artists.isEmpty() && !fromU16(tag.Texts().Band()).isEmpty())
        artists << fromU16(tag.Texts().Band());
      extra = ExtraTrackMetadata(tag);
    } catch (const std::exception&) {
      // An unreadable tag leaves the file's name as the title.
    }
    if (title.isEmpty()) title = player::ui::ShownFileName(QFileInfo(track).completeBaseName());
    out.insert(QStringLiteral("xesam:title"), title);
    if (!artists.isEmpty()) out.insert(QStringLiteral("xesam:artist"), artists);
    if (!album.isEmpty()) out.insert(QStringLiteral("xesam:album"), album);
    out.insert(QStringLiteral("xesam:url"),
               player::ui::LocalFileUrl(track).toString(QUrl::FullyEncoded));
    out.insert(extra);
    const QString art = artUrl(track);
    if (!art.isEmpty()) out.insert(QStringLiteral("mpris:artUrl"), art);
    metadataFile_ = track;
    metadata_ = out;
  }
  out.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId()));
  out.insert(QStringLiteral("mpris:length"), qlonglong(player.Length()) * 1000);
  return out;
}

QString MprisService::artUrl(const QString& track) {
  // The front cover in the tag, written where the desktop can read it.
  tags::TByteBlock cover;
  std::string className;
  try {
    tags::TID3v2 tag;
    tag.SetFileName(player::ui::FileNameBytes(track));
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
    const QString ext = className == "TPngImage" ? QStringLiteral("png") : QStringLiteral("jpg");
    const QString folder =
        QFileInfo(window_->PictureCacheFolder()).absolutePath() + QStringLiteral("/Covers");
    const QString path =
        folder + u'/' +
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()) +
        u'.' + ext;
    if (path != coverFile_) {
      if (!coverFile_.isEmpty()) QFile::remove(coverFile_);
      coverFile_.clear();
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
  return std::clamp(window_->volumeBar()->Position() / 1000.0, 0.0, 1.0);
}

void MprisService::SetVolume(double volume) {
  if (std::isnan(volume)) return;
  const int value = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 1000));
  window_->volumeBar()->SetPosition(value);
  window_->onVolumeChanged();
  poll();
}

qlonglong MprisService::Position() const {
  auto& player = *window_->mediaPlayer();
  return player.IsOpen() ? qlonglong(player.Position()) * 1000 : 0;
}

bool MprisService::CanGoNext() const {
  return window_->HasNextInOrder();
}

bool MprisService::CanGoPrevious() const {
  return window_->mediaPlayer()->IsOpen() || window_->FileIndex() > 0;
}

bool MprisService::CanPlay() const {
  return window_->mediaPlayer()->IsOpen() || window_->trackListBox()->count() > 0;
}

bool MprisService::CanPause() const { return window_->mediaPlayer()->IsOpen(); }

bool MprisService::CanSeek() const {
  return window_->mediaPlayer()->IsOpen() && window_->mediaPlayer()->Length() > 0;
}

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

QString LoopStatusName(player::TRepeatMode mode) {
  switch (mode) {
    case player::rmOne:
      return QStringLiteral("Track");
    case player::rmAll:
      return QStringLiteral("Playlist");
    default:
      return QStringLiteral("None");
  }
}

bool LoopStatusMode(const QString& name, player::TRepeatMode& mode) {
  for (const player::TRepeatMode m : {player::rmOff, player::rmAll, player::rmOne})
    if (name == LoopStatusName(m)) {
      mode = m;
      return true;
    }
  return false;
}

QString MprisService::LoopStatus() const {
  return LoopStatusName(playModes_.Repeat ? playModes_.Repeat() : player::rmOff);
}

void MprisService::SetLoopStatus(const QString& status) {
  player::TRepeatMode mode;
  if (!playModes_.SetRepeat || !LoopStatusMode(status, mode)) return;
  playModes_.SetRepeat(mode);
  poll();
}

bool MprisService::Shuffle() const { return playModes_.Shuffle && playModes_.Shuffle(); }

void MprisService::SetShuffle(bool on) {
  if (!playModes_.SetShuffle) return;
  playModes_.SetShuffle(on);
  poll();
}

void MprisService::poll() {
  if (!registered_) return;
  QVariantMap now;
  try {
    now = playerProperties();
  } catch (const std::exception&) {
    return;
  }
  QVariantMap changed;
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (lastPlayer_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  // A jump the clock does not explain is a seek by someone else.
  const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
  const qlonglong position = Position();
  const bool playing = now.value(QStringLiteral("PlaybackStatus")) == QLatin1String("Playing");
  const qlonglong expected = lastPositionUs_ + (playing ? (nowMs - lastPollMs_) * 1000 : 0);
  const bool sameTrack = !changed.contains(QStringLiteral("Metadata"));
  if (sameTrack && lastPollMs_ != 0 && std::llabs(position - expected) > 1500000)
    emit Seeked(position);
  lastPositionUs_ = position;
  lastPollMs_ = nowMs;
  lastPlayer_ = now;
  if (!changed.isEmpty()) emitChanged(kPlayerInterface, changed);
}

void MprisService::emitChanged(const QString& interface, const QVariantMap& changed) {
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kMprisObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  signal << interface << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

}  // namespace varlo::shell
