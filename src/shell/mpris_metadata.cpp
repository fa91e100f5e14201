/*
 * Reads an active ID3v2 tag's track number, band, content type and unsynchronised lyrics into
 * extra xesam fields. Genre references such as "(17)" are looked up in the genre table.
 */
#include "mpris_metadata.h"

#include <QStringList>

#include "tags/content_frames.h"
#include "tags/tag_facade.h"
#include "tags/term_finder.h"

namespace varlo::shell {

namespace {

QString text(const std::u16string& s) { return QString::fromStdU16String(s).trimmed(); }

// "(17)", "17" and "(17)Rock" name genre 17 of the table; other text stands.
QString genreName(const QString& item) {
  QString number = item;
  if (number.startsWith(u'(')) {
    const int close = number.indexOf(u')');
    // An opening "(" that is never closed leaves the whole text as a plain genre name.
    if (close < 0) return item;
    // "(17)Rock": the text after the reference refines it and wins.
    const QString after = number.mid(close + 1).trimmed();
    if (!after.isEmpty()) return after;
    number = number.mid(1, close - 1);
  }
  bool ok = false;
  const int id = number.toInt(&ok);
  // Text that is not a number, such as "Rock", or a number outside 0..255 stands as written;
  // "(17)" arrives here as "17".
  if (!ok || id < 0 || id > 255) return item;
  const QString name = text(tags::GenreIDToText(id, true));
  return name.isEmpty() ? item : name;
}

}  // namespace

QVariantMap extraTrackMetadata(tags::TID3v2& tag) {
  QVariantMap out;
  bool ok = false;
  // For "3/12" the part before "/" gives 3; an empty, non-numeric or zero value leaves the field
  // out.
  const int track = text(tag.Texts().TrackNum()).section(u'/', 0, 0).trimmed().toInt(&ok);
  if (ok && track > 0) out.insert(QStringLiteral("xesam:trackNumber"), track);
  const QString band = text(tag.Texts().Band());
  if (!band.isEmpty()) out.insert(QStringLiteral("xesam:albumArtist"), QStringList{band});
  QStringList genres;
  const tags::TStringList& list = tag.Texts().ContentType();
  for (int i = 0; i < list.Count(); ++i) {
    const QString item = text(list.Strings(i));
    if (!item.isEmpty()) genres << genreName(item);
  }
  if (!genres.isEmpty()) out.insert(QStringLiteral("xesam:genre"), genres);
  if (auto* lyrics = tags::TID3ContentFrame::Find(&tag, tags::fiUnsyncedLyrics)) {
    const QString words = QString::fromStdU16String(lyrics->Text());
    // Lyrics made only of whitespace are left out; kept lyrics are not trimmed.
    if (!words.trimmed().isEmpty()) out.insert(QStringLiteral("xesam:asText"), words);
  }
  return out;
}

}  // namespace varlo::shell
