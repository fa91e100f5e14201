// The JSON description of one file's tags, as `varlo-tag dump` prints it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace varlo::tools {

nlohmann::ordered_json DumpFile(const std::string& path);

}  // namespace varlo::tools
