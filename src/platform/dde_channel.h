// The DDE stand-in: a service and topic pair served on a per-user socket,
// execute requests of 8-bit text acknowledged as processed.
#pragma once

#include <string>
#include <vector>

#include "platform/local_channel.h"

namespace varlo::platform {

// Frame kinds: the request and its acknowledgement.
inline constexpr std::uint32_t WM_DDE_EXECUTE = 0x03E8;
inline constexpr std::uint32_t WM_DDE_ACK = 0x03E4;
// The acknowledgement's status: fAck, the request was processed.
inline constexpr std::uint16_t kDdeAckProcessed = 0x8000;

// The executable's file name with everything from its first "." removed.
std::string DdeServiceName(const std::string& executablePath);
// The socket of a service and topic; empty when there is no safe folder.
std::string DdeChannelPath(const std::string& service, const std::string& topic);

// Lines of execute data as a string list takes text: breaks are CR LF, LF or
// CR, and a break at the very end adds no empty line.
std::vector<std::string> SplitExecuteLines(const std::string& data);

// Sends an execute request; true when it was acknowledged as processed.
bool DdeExecute(const std::string& service, const std::string& topic, const std::string& command,
                int timeoutMs = 60000);

}  // namespace varlo::platform
