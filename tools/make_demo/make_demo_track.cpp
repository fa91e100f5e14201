// make-demo-track: tags the demo track through the project's own tag library.
//   make-demo-track IN.mp3 OUT.mp3
// OUT is written beside itself and renamed into place, so a failed run leaves
// no half-tagged track behind.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "tags/content_frames.h"
#include "tags/date_time.h"
#include "tags/tag_facade.h"

using namespace varlo::tags;

namespace {

const std::u16string kLyrics =
    u"Lanterns on the slow river,\r\n"
    u"paper moons that softly shiver,\r\n"
    u"every flame a little tune\r\n"
    u"humming to the patient moon.\r\n"
    u"\r\n"
    u"פנסים קטנים על המים\r\n"
    u"שטים לאט אל השמיים,\r\n"
    u"כל אור הוא שיר קטן\r\n"
    u"והלילה עוד לא ישן.\r\n"
    u"\r\n"
    u"Line by line the words will climb,\r\n"
    u"keeping company with time;\r\n"
    u"if you lose them, never fear,\r\n"
    u"round they come again, right here.\r\n"
    u"\r\n"
    u"שורה אחר שורה עולה,\r\n"
    u"לאט לאט, בלי מילה;\r\n"
    u"ואם נעלמה לך בדרך,\r\n"
    u"היא תחזור מלמטה, חכה רגע.";

void tag(const std::string& path) {
  TID3v2 tag;
  tag.SetFileName(path);
  tag.Open();
  // UTF-16 so that other tag readers show the Hebrew too.
  tag.SetWriteEncodingAs(ifeUTF_16);
  tag.SetWriteVersionAs(ifv2_3);
  TID3Text& t = tag.Texts();
  t.SetTitle(u"Lanterns on the Slow River");
  t.SetAlbum(u"Evening Sketches");
  t.SetBand(u"The Varlo Lanterns");
  TStringList lead;
  lead.Add(u"Maya Varlo");
  t.SetLeadArtist(lead);
  t.SetYear(2024);
  t.SetDate(u"2106");
  TDateTime recorded = 0;
  TryEncodeDate(2024, 6, 21, recorded);
  t.SetRecordingTime(recorded);
  t.SetTrackNum(u"1/1");
  TStringList genre;
  genre.Add(u"Folk");
  t.SetContentType(genre);
  auto* lyrics = TID3ContentFrame::FindOrCreate(&tag, fiUnsyncedLyrics);
  lyrics->SetLanguage("heb");
  lyrics->SetDescription(u"Lyrics · מילים");
  lyrics->SetText(kLyrics);
  tag.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-demo-track IN.mp3 OUT.mp3\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path out(argv[2]);
  // Not OUT with ".tmp": the tag library takes that name for its own copy.
  const fs::path temp = fs::path(out).concat(".part.mp3");
  try {
    fs::copy_file(argv[1], temp, fs::copy_options::overwrite_existing);
    tag(temp.string());
    fs::rename(temp, out);
  } catch (const std::exception& e) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    std::cerr << "make-demo-track: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
