// Opens a file made of the fuzzer's bytes, reads every frame, commits the tag
// unchanged to that file and checks that it reads back to the same frames and
// that a second commit changes nothing and keeps every frame it read; then
// does the same once more in version 2.2, as far as the library writes what
// it reads. Bytes that do not read as a tag go no further than that first
// open (a scratch file costs less than reading them twice, once in memory);
// tag_parser_fuzzer covers the reading itself.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tag_fuzz_support.h"
#include "tags/frame.h"
#include "tags/id3_error.h"
#include "tags/streams.h"
#include "tags/tag_facade.h"
#include "tags/text_frames.h"

using namespace varlo::tags;
using namespace varlo::tags::fuzz;

namespace {

// A plain buffer: the exit handler that removes the file may run after
// static objects are gone.
char scratch[64];

const char* scratchPath() {
  if (!scratch[0]) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(scratch, sizeof scratch, "%s/varlo-fuzz-%d.mp3", dir, static_cast<int>(getpid()));
  }
  return scratch;
}

void removeScratch() { unlink(scratchPath()); }

void touchEveryFrame(TID3v2& tag) {
  std::uint64_t total = 0;
  for (int i = 0; i < tag.FrameCount(); ++i) {
    TID3Frame* f = tag.Frames()[i];
    total += f->GetFrameSize(f->Encoding()) + f->IsEmpty() + f->NeedsUnicode();
    total += f->FrameName().size();
    if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) total += t->Text().size();
  }
  total += tag.Texts().Band().size() + tag.Texts().BPM() + tag.UserDefinedText().ItemCount();
  (void)total;
}

// The names of the frames a commit writes, in tag order.
std::vector<std::string> writtenNames(TID3v2& tag) {
  const TID3Version w = tag.WriteVersion();
  const std::size_t idLength = w == ive2_2 ? 3 : 4;
  std::vector<std::string> names;
  for (int i = 0; i < tag.FrameCount(); ++i) {
    TID3Frame* f = tag.Frames()[i];
    const bool opaque = f->Flags().Contains(fhfIsCompressed) || f->Flags().Contains(fhfIsEncrypted);
    if (w == ive2_2 && opaque) continue;
    // A frame as read goes back as read; any other is written only where the
    // version holds it, and not when empty in the encoding it was written in.
    const bool asRead = f->IsUnchangedIn(w);
    if (!asRead && (!f->SupportsVersion(w) || f->FlagsBroken())) continue;
    if (!asRead && f->IsEmpty() && tag.Options().Contains(coRemoveEmptyFrames)) continue;
    const std::string id = f->FrameIDTextFor(w);
    if (id.size() == idLength) names.push_back(f->FrameName());
  }
  return names;
}

std::vector<std::string> names(TID3v2& tag) {
  std::vector<std::string> out;
  tag.Frames().GetFrameNames(out);
  return out;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& s : list) out += s + " ";
  return out;
}

// What the library wrote, it must read back.
void reopen(TID3v2& tag) {
  tag.Close();
  try {
    tag.Open();
  } catch (const EID3Error& e) {
    Fail("written tag does not read back:", e.what());
  }
}

// Commits the tag as it is; false when the library refuses it (a frame too
// big for the version, for example). Then the frames must read back as
// written, and a second commit must leave the file as the first made it.
bool commitRoundTrip(TID3v2& tag) {
  try {
    tag.Commit();
  } catch (const EID3Error&) {
    return false;
  }
  const std::vector<std::string> expected = writtenNames(tag);
  const std::vector<std::uint8_t> first = ReadFile(tag.FileName());
  reopen(tag);
  touchEveryFrame(tag);
  if (names(tag) != expected) Fail("frames changed:", joined(expected) + "| " + joined(names(tag)));
  try {
    tag.Commit();
  } catch (const EID3Error& e) {
    Fail("an unchanged commit of a written tag fails:", e.what());
  }
  const std::vector<std::uint8_t> second = ReadFile(tag.FileName());
  if (second != first) {
    std::size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    std::string detail = "at byte " + std::to_string(at) + " of " + std::to_string(first.size()) +
                         "/" + std::to_string(second.size()) + ":";
    for (const auto* bytes : {&first, &second}) {
      detail += "\n ";
      for (std::size_t i = at > 16 ? at - 16 : 0; i < at + 16 && i < bytes->size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", (*bytes)[i]);
        detail += hex;
      }
    }
    Fail("an unchanged commit changed the file", detail);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RemoveStaleScratchFiles(scratchPath(), "varlo-fuzz-");
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = scratchPath();
  WriteFile(path, data, size);
  {
    TID3v2 tag("Fuzz");
    tag.SetFileName(path);
    try {
      tag.Open();
      touchEveryFrame(tag);
    } catch (const EID3Error&) {
      removeScratch();
      return 0;
    }
    const std::vector<std::string> read = names(tag);
    if (commitRoundTrip(tag)) {
      // Nothing asked for fewer frames.
      if (names(tag).size() < read.size())
        Fail("a commit lost frames:", joined(read) + "| " + joined(names(tag)));
      try {
        tag.SetVersion(ive2_2);
      } catch (const EID3Error&) {
      }
      if (tag.Active()) commitRoundTrip(tag);
    }
  }
  removeScratch();
  return 0;
}
