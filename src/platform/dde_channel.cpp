/*
 * Maps a service and topic to a local channel socket and sends execute requests over it, judging
 * success by the reply's acknowledgement status. It also splits received execute data into lines.
 */
#include "dde_channel.h"

namespace varlo::platform {

std::string DdeServiceName(const std::string& executablePath) {
  const std::size_t slash = executablePath.rfind('/');
  std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
  // The first dot, not the last: "a.b.exe" gives "a".
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string DdeChannelPath(const std::string& service, const std::string& topic) {
  // The service name has no "." in it, so the pair cannot be mistaken.
  if (service.empty() || topic.empty()) return {};
  return ChannelPath(service + "." + topic + ".dde");
}

std::vector<std::string> SplitExecuteLines(const std::string& data) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < data.size()) {
    if (data[i] == '\r' || data[i] == '\n') {
      lines.push_back(data.substr(start, i - start));
      // A CR followed by LF is one break; skipping the LF here keeps it from adding an empty line.
      if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < data.size()) lines.push_back(data.substr(start));
  return lines;
}

bool DdeExecute(const std::string& service, const std::string& topic, const std::string& command,
                int timeoutMs) {
  const std::string path = DdeChannelPath(service, topic);
  if (path.empty()) return false;
  TChannelFrame reply;
  const TChannelBytes payload(command.begin(), command.end());
  if (!ChannelRequest(path, WM_DDE_EXECUTE, payload, &reply, timeoutMs)) return false;
  // The status must be exactly two bytes, low byte first: the payload 00 80 reads as 0x8000.
  return reply.Kind == WM_DDE_ACK && reply.Payload.size() == 2 &&
         (reply.Payload[0] | reply.Payload[1] << 8) == kDdeAckProcessed;
}

}  // namespace varlo::platform
