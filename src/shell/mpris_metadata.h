// The MPRIS metadata a tag gives beyond title, artist and album: the track
// number, the album artist, the genres and the lyrics.
#pragma once

#include <QVariantMap>

namespace varlo::tags {
class TID3v2;
}

namespace varlo::shell {

// From an active tag: "xesam:trackNumber" (the number before any "/" of the
// track frame), "xesam:albumArtist" (the band frame, as a list),
// "xesam:genre" (the content type, "(17)" and "17" read as genre names) and
// "xesam:asText" (the unsynchronised lyrics). Missing or empty values are
// left out.
QVariantMap extraTrackMetadata(tags::TID3v2& tag);

}  // namespace varlo::shell
