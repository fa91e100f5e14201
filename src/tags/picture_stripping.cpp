#include "picture_stripping.h"

#include <vector>

#include "picture_frame.h"

namespace varlo::tags {

namespace {

std::vector<TID3Frame*> openPictures(TID3Controller& tag, const std::string& fileName) {
  tag.SetActive(false);
  tag.SetFileName(fileName);
  tag.SetActive(true);
  std::vector<TID3Frame*> pictures;
  TID3Frame* f = nullptr;
  for (bool more = tag.FindFirstFrame(fiPicture, f); more; more = tag.FindNextFrame(fiPicture, f))
    if (f->InheritsFrom(TID3FrameClass::fcPicture)) pictures.push_back(f);
  return pictures;
}

}  // namespace

bool HoldsPictureFrames(TID3Controller& tag, const std::string& fileName) {
  return !openPictures(tag, fileName).empty();
}

bool StripPictureFrames(TID3Controller& tag, const std::string& fileName) {
  const std::vector<TID3Frame*> pictures = openPictures(tag, fileName);
  if (pictures.empty()) return false;

  tag.Frames().RemoveEmptyFrames();
  for (TID3Frame* p : pictures) {
    // Empty pictures were freed with the other empty frames.
    if (tag.Frames().IndexOf(p) >= 0) tag.Frames().Remove(p);
  }
  // Cutting the old tags and writing the new one happen as one replacement of
  // the file, so a failure in between cannot lose the tag.
  tag.CommitAsNewTag(true);
  tag.SetActive(false);
  return true;
}

}  // namespace varlo::tags
