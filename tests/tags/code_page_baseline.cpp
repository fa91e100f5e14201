// 8-bit text in these tests is Windows-1255, whatever the machine's locale;
// tests of another code page set it and put this one back.
#include "tags/text_codec.h"

namespace {

const bool kPinned = (varlo::tags::SetAnsiCodePage(varlo::tags::TCodePage::cpWindows1255), true);

}  // namespace
