/*
 * Saves the playback's list as file-name bytes together with the entry to resume. Restoring adds
 * those names back and then seeks to the saved entry and position.
 */
#include "player/kept_track_list.h"

#include "player/file_names.h"
#include "player/playback.h"
#include "player/track_list_state.h"

namespace varlo::player {

bool SaveKeptTrackList(const Playback& playback, const std::string& stateFolder,
                       std::string& error) {
  TTrackListState state;
  const TrackList& tracks = *playback.tracks();
  state.Files.reserve(static_cast<std::size_t>(tracks.count()));
  for (int i = 0; i < tracks.count(); ++i) state.Files.push_back(tracks.bytes(i));
  // The entry that plays, where it stands; with none, the one Next counts from.
  if (playback.current() >= 0) {
    state.Current = playback.current();
    state.PositionMs = playback.position();
  } else if (playback.fileIndex() >= 0 && playback.fileIndex() < tracks.count()) {
    state.Current = playback.fileIndex();
  }
  return SaveTrackListState(TrackListStatePath(stateFolder), state, error);
}

void RestoreKeptTrackList(Playback& playback, const std::string& stateFolder,
                          std::string& message) {
  const TTrackListState state = LoadTrackListState(TrackListStatePath(stateFolder), message);
  QStringList files;
  files.reserve(static_cast<qsizetype>(state.Files.size()));
  for (const std::string& file : state.Files) files << FileNameText(file);
  playback.add(files);
  // A saved index of -1 or one beyond the loaded names leaves the list added but resumes nothing.
  if (state.Current < 0 || state.Current >= static_cast<int>(state.Files.size())) return;
  // The entry is found again by name in the playback's list, so the index passed is the one that
  // list gives for that file.
  playback.restore(playback.tracks()->indexOf(FileNameText(state.Files[state.Current])),
                   state.PositionMs);
}

}  // namespace varlo::player
