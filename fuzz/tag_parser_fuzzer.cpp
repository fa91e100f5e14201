// Reads a tag from the fuzzer's bytes held in memory, as a file that starts
// with them, and decodes every frame in every way the player asks for it:
// sizes in each encoding, texts, lists, pictures and the checks before a
// commit. No file is touched, so it runs many thousands of inputs a second;
// tag_reader_fuzzer commits what this one reads.
#include <cstdint>
#include <cstdio>

#include "tags/frame.h"
#include "tags/id3_error.h"
#include "tags/streams.h"
#include "tags/tag_facade.h"
#include "tags/text_frames.h"

using namespace varlo::tags;

namespace {

constexpr TID3Encoding kEncodings[] = {ienISO_8859_1, ienUTF_16, ienUTF_16BE, ienUTF_8};

std::uint64_t decodeEveryFrame(TID3v2& tag) {
  std::uint64_t total = 0;
  for (int i = 0; i < tag.FrameCount(); ++i) {
    TID3Frame* f = tag.Frames()[i];
    for (TID3Encoding e : kEncodings) total += f->GetFrameSize(e);
    total += f->IsEmpty() + f->NeedsUnicode() + f->FrameName().size();
    for (TID3Version v : {ive2_2, ive2_3, ive2_4})
      total += f->SupportsVersion(v) + f->FrameIDTextFor(v).size();
    if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) total += t->Text().size();
    if (i + 1 < tag.FrameCount()) total += f->IsDuplicateOf(tag.Frames()[i + 1]);
  }
  TID3Text& texts = tag.Texts();
  total += texts.Band().size() + texts.Title().size() + texts.Album().size() + texts.BPM();
  total += texts.Year() + texts.TrackNum().size() + (texts.ReleaseTime() != 0);
  total += tag.UserDefinedText().ItemCount() + tag.UserDefinedWeb().ItemCount();
  total += tag.InvolvedPeople().ItemCount() + tag.Web().Artist().size();
  total += tag.PlayCounter() + tag.Popularimeter().Rating();
  for (int t = ptOther; t <= ptPublisherLogotype; ++t) {
    const auto type = static_cast<TID3PictureType>(t);
    const TID3Picture& p = tag.Images().Pictures().Picture(type);
    total += p.Data().size() + p.Format() + tag.Images().Infos().Info(type).size();
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream file;
  if (size) file.WriteBuffer(data, static_cast<std::int64_t>(size));
  file.SetPosition(0);
  TID3v2 tag("Fuzz");
  try {
    tag.Open(file);
  } catch (const EID3Error&) {
    return 0;
  }
  volatile std::uint64_t sink = decodeEveryFrame(tag);
  (void)sink;
  // What a commit checks first; the corrections change only the memory copy.
  try {
    tag.Frames().CheckFrames(heAutoCorrect);
    sink = decodeEveryFrame(tag);
  } catch (const EID3Error&) {
  }
  return 0;
}
