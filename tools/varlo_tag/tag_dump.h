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

nlohmann::ordered_json DumpFile(const std::string& path);

}  // namespace varlo::tools
