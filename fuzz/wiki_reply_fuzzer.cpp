// Replies of the image query as a hostile or broken server may send them:
// the names read, and the download addresses made of them.
#include <cstdint>
#include <cstdio>
#include <string>

#include "web/wiki_addresses.h"

using namespace varlo::web;

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken rule: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  TPictureHosts hosts;
  hosts.Upload = "http://127.0.0.1:1";
  const std::u16string prefix = u"File:";
  for (const std::u16string& name : PictureNamesFromReply(reply)) {
    check(name.compare(0, prefix.size(), prefix) == 0, "a name without its prefix");
    if (!IsJpegName(name)) continue;
    const std::string address = CommonsPictureAddress(hosts, name);
    check(address.rfind(hosts.Upload + "/wikipedia/commons/", 0) == 0, "an address off the host");
    // Every byte of the name is encoded, so the path cannot leave its folder.
    for (char c : address.substr(hosts.Upload.size()))
      check(c > ' ' && c < 0x7F && c != '?' && c != '#' && c != '\\', "an unencoded byte");
  }
  return 0;
}
