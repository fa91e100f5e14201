// The JSON description of one file's tags, as `varlo-tag dump` prints it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tags/id3_types.h"

namespace varlo::tags {
class TID3Frame;
}

namespace varlo::tools {

// One frame as `dump` shows it: its id in that version, class and fields.
nlohmann::ordered_json DescribeFrame(varlo::tags::TID3Frame* frame,
                                     varlo::tags::TID3Version version);

// Appends one file's object of the dump to out, as an element of the dump's
// array (indented one step); error gets why the tag cannot be read, or "".
// A dump's "file" is the name as UTF-8 text; a name that is not UTF-8 (one
// from an old code page, say) also gets "file_bytes", which keeps every byte:
// printable ASCII but '%' as it is, any other byte as %XX in hex.
void WriteDump(const std::string& path, std::string& out, std::string* error);

std::string EscapeFileName(const std::string& name);
// False when escaped holds a '%' without two hex digits after it.
bool UnescapeFileName(const std::string& escaped, std::string& name);

}  // namespace varlo::tools
