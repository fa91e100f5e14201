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
// A message of another kind, version or shape is dropped unanswered.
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
};

inline constexpr std::uint32_t kHandOffVersion = 0;
inline constexpr std::size_t kHandOffTextHeaderSize = 8;
inline constexpr std::size_t kMaxHandOffTextLength =
    (kMaxFramePayload - kHandOffTextHeaderSize) / 2 - 1;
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
// Many texts, then the request to bring the window to the front, over a
// session's kept connection in one stream, each handled by the player before
// its answer comes; false unless every one was answered.
bool SendHandOff(TChannelSession& session, const std::vector<std::u16string>& texts);

}  // namespace varlo::platform
