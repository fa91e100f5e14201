// The player's hand-off protocol: how a later start of the program talks to
// the running player over the player's per-user socket (local_channel.h
// frames each message). The protocol is this program's own.
//
// Messages, each a frame of its kind answered by an empty frame of the same
// kind once the running window has handled it:
//   hoText (0x004A)  a text: a file to add to the track list, or "play*"
//                    followed by a file to play (answered once the file is
//                    listed; it starts playing right after the answer). Payload: the format version
//                    (32-bit little-endian, kHandOffVersion), the byte count n
//                    of the text (32-bit little-endian), then the n bytes: the
//                    text in UTF-16LE, ended by one zero character and holding
//                    no other. A text therefore has at most
//                    kMaxHandOffTextLength characters.
//   hoFront (0x8001) no payload: bring the window to the front.
//   hoFrontActivated (0x8002)
//                    bring the window to the front with what the desktop gave
//                    the later start for it: the display server lets a window
//                    take the focus only when the user's own action asked for
//                    it. Payload: the format version (32-bit little-endian,
//                    kHandOffVersion), then two texts, each a byte count
//                    (32-bit little-endian) and that many bytes: the
//                    xdg-activation token (Wayland, the launcher's
//                    XDG_ACTIVATION_TOKEN), then the startup id (X11, its
//                    DESKTOP_STARTUP_ID); either may be empty, neither holds a
//                    zero byte, each is at most kMaxActivationBytes long.
// A message of another kind, version or shape is dropped unanswered: the
// connection closes.
//
// Revisions: 1 added hoFrontActivated. A player of revision 0 closes the
// connection at it, and the sender then asks again with hoFront.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/local_channel.h"

namespace varlo::platform {

// The socket's name in the channel folder; one player per user listens there.
inline constexpr char kPlayerSocketName[] = "VarloPlayerWhichPlayesOnlyMP3Files";

enum THandOffKind : std::uint32_t {
  hoText = 0x004A,
  hoFront = 0x8001,
  hoFrontActivated = 0x8002,
};

inline constexpr std::uint32_t kHandOffVersion = 0;
inline constexpr std::size_t kHandOffTextHeaderSize = 8;
inline constexpr std::size_t kMaxHandOffTextLength =
    (kMaxFramePayload - kHandOffTextHeaderSize) / 2 - 1;
// Tokens are short (a few dozen bytes); the limit keeps a message small.
inline constexpr std::size_t kMaxActivationBytes = 4096;
// How long a sender waits for the running window to handle a message.
inline constexpr int kHandOffTimeoutMs = 60000;

// The payload of a text message.
TChannelBytes EncodeHandOffText(const std::u16string& text);
// False for a payload of another version, a byte count that is not its
// length, an odd or too short count, or a text whose zero is missing or not last.
bool DecodeHandOffText(const TChannelBytes& payload, std::u16string& text);

// The player's socket, for our own user.
std::string PlayerSocketPath();
// The running player's socket, when one listens.
bool FindRunningPlayer(std::string& path);
// What the desktop gives a start to let its window come forward.
struct TActivation {
  std::string Token;      // xdg-activation token (Wayland)
  std::string StartupId;  // startup notification id (X11)
  bool Empty() const { return Token.empty() && StartupId.empty(); }
};
// The activation the desktop gave this process, from its environment.
TActivation ActivationFromEnvironment();
// The payload of a hoFrontActivated message.
TChannelBytes EncodeActivation(const TActivation& activation);
// False for a payload of another version or shape, or a text that is too
// long or holds a zero byte.
bool DecodeActivation(const TChannelBytes& payload, TActivation& activation);

// Many texts, then the request to bring the window to the front (with the
// activation when there is one), over a session's kept connection in one
// stream, each handled by the player before its answer comes; false unless
// every one was answered.
bool SendHandOff(TChannelSession& session, const std::vector<std::u16string>& texts,
                 const TActivation& activation = {});

// Brings the player's window forward, with the activation when there is one
// (and without it when the player predates that message).
bool BringPlayerToFront(TChannelSession& session, const TActivation& activation = {});

}  // namespace varlo::platform
