// Playlists: M3U, M3U8 and PLS files read into track list entries, and the
// track list written as M3U8. A playlist is only read here; it is written
// only when the user saves one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varlo::player {

struct TPlaylistEntry {
  std::string Path;              // an absolute path, as bytes
  std::int64_t DurationMs = -1;  // -1: not known
  std::u16string Title;          // empty: not given
};

struct TPlaylist {
  std::vector<TPlaylistEntry> Entries;  // the playable MP3 files, in the list's order
  int Skipped = 0;    // entries that are not playable MP3 files, nested playlists included
  int Nested = 0;     // of those, the playlists named inside the playlist
  std::string Error;  // why the list itself could not be read; empty when it was
};

// ".m3u", ".m3u8" and ".pls", letter case ignored.
bool IsPlaylistName(const std::string& path);

// Reads the playlist at path (a regular file of at most 16 MiB). Relative
// entries are taken against the list's folder; "file://" addresses are
// decoded; other addresses, missing files, files that are not MP3 files and
// playlists named inside it are skipped and counted. Text is UTF-8 in an
// ".m3u8" file, in a file that begins with the UTF-8 byte-order mark or
// that is valid UTF-8 throughout; any other ".m3u" or ".pls" file is 8-bit
// text in the user's code page (tags::AnsiCodePage).
TPlaylist ReadPlaylist(const std::string& path);

// The one message for what ReadPlaylist skipped, empty when nothing was:
// "2 entries of "mix.m3u" are not playable MP3 files and were skipped."
std::string SkippedEntriesMessage(const std::string& path, const TPlaylist& list);

// The M3U8 text of a track list saved as listPath: "#EXTM3U", then for each
// entry "#EXTINF:<seconds>,<title>" (seconds -1 when not known) and its
// path, relative when the file lies in the list's folder or below it. A name
// that is not UTF-8 or holds a line break is written as a "file://" address.
std::string PlaylistText(const std::string& listPath, const std::vector<TPlaylistEntry>& entries);

// Writes PlaylistText crash-safely. False with the reason in error; an
// earlier file then stays as it was.
bool WritePlaylist(const std::string& listPath, const std::vector<TPlaylistEntry>& entries,
                   std::string& error);

}  // namespace varlo::player
