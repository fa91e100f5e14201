// The player window's messages between processes: finding the running
// player's window by its class name, WM_COPYDATA and bringing it forward.
#pragma once

#include <cstdint>
#include <string>

#include "platform/local_channel.h"

namespace varlo::platform {

inline constexpr char kPlayerWindowClass[] = "VarloPlayerWhichPlayesOnlyMP3Files";

// Frame kinds on the window's socket.
enum TWindowMessage : std::uint32_t {
  WM_COPYDATA = 0x004A,
  wmSetForeground = 0x8001,
  // Answered only when the running player was started with VARLO_TEST_HOOKS.
  wmTestState = 0x8101,
  wmTestMinimize = 0x8102,
  wmTestClose = 0x8103,
};

inline constexpr int kSendTimeoutMs = 60000;

struct TCopyDataStruct {
  std::uint32_t dwData = 0;
  std::uint32_t cbData = 0;
  TChannelBytes lpData;
};

// dwData and cbData (little-endian 32-bit), then the cbData bytes of lpData.
TChannelBytes EncodeCopyData(const TCopyDataStruct& data);
// False when the block is shorter or longer than its cbData says.
bool DecodeCopyData(const TChannelBytes& block, TCopyDataStruct& data);

// dwData 0; the text in UTF-16 with its terminating zero character.
TCopyDataStruct CopyDataOfText(const std::u16string& text);
// The cbData / 2 - 1 characters of lpData. False for an odd or too short
// cbData, a missing terminating zero or a zero inside the text.
bool TextOfCopyData(const TCopyDataStruct& data, std::u16string& text);

// The socket of the window class, for our own user.
std::string PlayerWindowPath();
// The running player's socket, when one listens.
bool FindPlayerWindow(std::string& path);
// Waits until the running player's handler has returned.
bool SendCopyData(const std::string& path, const TCopyDataStruct& data);
bool SetForegroundWindow(const std::string& path);
// The same over a session's kept connection.
bool SetForegroundWindow(TChannelSession& session);
// Many messages in one go, in order, each still handled to its end by the
// player before its answer comes; false unless every one was answered.
bool SendCopyDataAll(TChannelSession& session, const std::vector<TCopyDataStruct>& data);

}  // namespace varlo::platform
