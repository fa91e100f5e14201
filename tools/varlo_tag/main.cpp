// varlo-tag: inspect ID3 tags, strip attached pictures, remove tags.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tag_dump.h"
#include "tags/controller.h"
#include "tags/id3_error.h"
#include "tags/picture_stripping.h"
#include "tags/tag_removal.h"

using namespace varlo::tags;

namespace {

const char* kHelp = R"(Usage: varlo-tag COMMAND FILE...

Commands:
  dump FILE...            Print a JSON array with one object per file, in argument order:
                            file, version ("2.2", "2.3", "2.4", or null without an ID3v2 tag
                            at the start of the file), tag_size (bytes of the tag with its
                            10-byte header; 0 without one), has_id3v1, frames, and error
                            (only when the tag cannot be read). Each frame has its id as in
                            the file and a class with the fields of that class:
                              text            text
                              list            items
                              pairs           pairs: [[name, value], ...]
                              user_text       description, value
                              url             url
                              user_url        description, url
                              content         language, description, text
                              picture         mime, picture_type, description, data_size
                              general_object  mime, filename, description, data_size
                              counter         counter
                              popularimeter   email, rating, counter
                              ownership       price, date, seller
                              terms_of_use    language, text
                              audio_encryption owner, preview_start, preview_length, data_size
                              binary, skip    data_size
                            Text is UTF-8.
  strip-pictures FILE...  Remove every attached picture from the ID3v2 tag of each MP3 file,
                            and its ID3v1 tag; every other frame stays. A file without an
                            ID3v2 tag or without pictures is left as it is, and says so.
  remove FILE...          Remove the ID3v1 tag, then the ID3v2 tag, of MPEG files, and the
                            ID3 chunk of WAVE, RF64 and AIFF/AIFC files. A file without any
                            of them is left as it is, and says so.
  --help                  Show this text.

Each file is rewritten beside itself and replaced in one step, so a failure leaves it as
it was. The exit status is 0 when every file succeeded (a file with nothing to remove
counts as a success, with a note on standard error); otherwise each failed file gets a
line on standard error and the status is 1.

Environment: VARLO_CODEPAGE chooses the single-byte code page of ISO-8859-1 text and ID3v1
tags: 1255 (Hebrew, the default), 1252 (Western) or 8859-1.
)";

void fail(const std::string& file, const std::string& reason) {
  std::cerr << "varlo-tag: " << file << ": " << reason << "\n";
}

// Not a failure: the file had nothing of the kind asked for.
void note(const std::string& file, const std::string& text) {
  std::cerr << "varlo-tag: " << file << ": " << text << "\n";
}

bool endsWithID3v1(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char b[3] = {};
  const bool found = std::fseek(f, -128, SEEK_END) == 0 && std::fread(b, 1, 3, f) == 3 &&
                     std::memcmp(b, "TAG", 3) == 0;
  std::fclose(f);
  return found;
}

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string removalError(std::int32_t code) {
  switch (code) {
    case kStripV1CannotOpen:
    case kStripCannotOpen:
      return "cannot open the file or create its temporary copy";
    case kStripV1CopyFailed:
      return "copying into the temporary file failed";
    case kStripChunkTempFailed:
      return "the temporary copy cannot be made or put in place";
    case kStripWrongContainer:
      return "not a container this tool knows";
    case kStripFailed:
      return "unexpected error";
    default:
      return std::strerror(code);
  }
}

int dump(const std::vector<std::string>& files) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  bool ok = true;
  for (const auto& f : files) {
    nlohmann::ordered_json j = varlo::tools::DumpFile(f);
    if (j.contains("error")) {
      fail(f, j["error"].get<std::string>());
      ok = false;
    }
    out.push_back(std::move(j));
  }
  std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return ok ? 0 : 1;
}

int stripPictures(const std::vector<std::string>& files) {
  bool ok = true;
  for (const auto& f : files) {
    if (!isFile(f)) {
      fail(f, "no such file");
      ok = false;
      continue;
    }
    try {
      TID3Controller tag;
      if (!StripPictureFrames(tag, f))
        note(f, tag.Header().HasTag() ? "no attached pictures; left as it is"
                                      : "no ID3v2 tag; left as it is");
    } catch (const std::exception& e) {
      fail(f, e.what());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

int removeTags(const std::vector<std::string>& files) {
  bool ok = true;
  for (const auto& f : files) {
    if (!isFile(f)) {
      fail(f, "no such file");
      ok = false;
      continue;
    }
    // The routine answers "no ID3v1 tag" with the code of an unexpected
    // error, so the tag is looked for first.
    const bool hadID3v1 = endsWithID3v1(f);
    if (hadID3v1) {
      const std::int32_t v1 = StripTrailingID3v1Tag(f);
      if (v1 != kStripDone) {
        fail(f, "removing the ID3v1 tag: " + removalError(v1));
        ok = false;
        continue;
      }
    }
    const std::int32_t v2 = StripID3v2Tag(f);
    if (v2 == kStripNoTag || v2 == kStripNoTagChunk) {
      if (!hadID3v1) note(f, "no ID3 tag; left as it is");
    } else if (v2 != kStripDone) {
      fail(f, "removing the ID3v2 tag: " + removalError(v2));
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kHelp;
    return args.empty() ? 1 : 0;
  }
  const std::string command = args[0];
  std::vector<std::string> files(args.begin() + 1, args.end());
  if (files.empty()) {
    std::cerr << "varlo-tag: " << command << " needs at least one file (see --help)\n";
    return 1;
  }
  if (command == "dump") return dump(files);
  if (command == "strip-pictures") return stripPictures(files);
  if (command == "remove") return removeTags(files);
  std::cerr << "varlo-tag: unknown command '" << command << "' (see --help)\n";
  return 1;
}
