// File names as the system gives them: bytes, most often UTF-8 but not always
// (a Windows-1255 name from an old FAT drive is not). Text carries a name
// losslessly: valid UTF-8 decodes as usual, and each byte that does not
// decode becomes a lone low surrogate U+DC80..U+DCFF, which turns back into
// the same byte. Only what is shown to the user replaces those by U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace varlo::platform {

std::u16string FileNameText(std::string_view bytes);
std::string FileNameBytes(std::u16string_view text);
// The name as shown: the undecodable bytes as U+FFFD.
std::u16string ShownFileName(std::u16string_view text);

}  // namespace varlo::platform
