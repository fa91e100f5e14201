/*
 * Frames player-window messages as byte blocks: copy-data is a little-endian header followed by
 * its bytes, and text travels as UTF-16 with a terminating zero. A send counts as done only when
 * the player answers with a frame of the same kind. Path-based sends open a fresh session for each
 * call, while the session overloads reuse the caller's connection.
 */
#include "window_channel.h"

namespace varlo::platform {

namespace {

// Low byte first: 0x004A becomes 4A 00 00 00.
void putU32(TChannelBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t getU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// False on failure, on timeout after kSendTimeoutMs, or when the reply's kind differs from the
// request's.
bool acknowledged(TChannelSession& session, std::uint32_t kind, const TChannelBytes& payload) {
  TChannelFrame reply;
  return session.Request(kind, payload, &reply, kSendTimeoutMs) && reply.Kind == kind;
}

bool acknowledged(const std::string& path, std::uint32_t kind, const TChannelBytes& payload) {
  TChannelSession session(path);
  return acknowledged(session, kind, payload);
}

}  // namespace

TChannelBytes EncodeCopyData(const TCopyDataStruct& data) {
  TChannelBytes out;
  putU32(out, data.dwData);
  putU32(out, data.cbData);
  out.insert(out.end(), data.lpData.begin(), data.lpData.end());
  return out;
}

bool DecodeCopyData(const TChannelBytes& block, TCopyDataStruct& data) {
  if (block.size() < 8) return false;
  data.dwData = getU32(block.data());
  data.cbData = getU32(block.data() + 4);
  // cbData 6 requires a block of exactly 14 bytes.
  if (block.size() - 8 != data.cbData) return false;
  data.lpData.assign(block.begin() + 8, block.end());
  return true;
}

TCopyDataStruct CopyDataOfText(const std::u16string& text) {
  TCopyDataStruct data;
  // Two bytes per unit plus the terminator: "ab" gives cbData 6, laid out as 61 00 62 00 00 00.
  data.cbData = static_cast<std::uint32_t>((text.size() + 1) * 2);
  data.lpData.reserve(data.cbData);
  for (char16_t c : text) {
    data.lpData.push_back(static_cast<std::uint8_t>(c & 0xFF));
    data.lpData.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  data.lpData.push_back(0);
  data.lpData.push_back(0);
  return data;
}

bool TextOfCopyData(const TCopyDataStruct& data, std::u16string& text) {
  // Bytes of lpData beyond cbData are ignored.
  if (data.cbData < 2 || data.cbData % 2 != 0 || data.lpData.size() < data.cbData) return false;
  // count excludes the terminator, so the loop checks count + 1 units and only the last may be
  // zero.
  const std::size_t count = data.cbData / 2 - 1;
  std::u16string out(count, u'\0');
  for (std::size_t i = 0; i <= count; ++i) {
    const char16_t c = static_cast<char16_t>(data.lpData[2 * i] | data.lpData[2 * i + 1] << 8);
    // The zero must end the text, and only end it.
    if ((c == 0) != (i == count)) return false;
    if (i < count) out[i] = c;
  }
  text = std::move(out);
  return true;
}

std::string PlayerWindowPath() { return ChannelPath(kPlayerWindowClass); }

bool FindPlayerWindow(std::string& path) {
  path = PlayerWindowPath();
  // An empty path means no socket path exists, so liveness is not tested.
  return !path.empty() && ChannelIsLive(path);
}

bool SendCopyData(const std::string& path, const TCopyDataStruct& data) {
  return acknowledged(path, WM_COPYDATA, EncodeCopyData(data));
}

bool SetForegroundWindow(const std::string& path) {
  return acknowledged(path, wmSetForeground, {});
}

bool SendCopyDataAll(TChannelSession& session, const std::vector<TCopyDataStruct>& data) {
  std::vector<TChannelFrame> frames;
  frames.reserve(data.size());
  for (const TCopyDataStruct& d : data) frames.push_back({WM_COPYDATA, EncodeCopyData(d)});
  // Only RequestAll's result decides success here; each reply's kind is not compared as in
  // acknowledged.
  return session.RequestAll(frames, kSendTimeoutMs);
}

bool SetForegroundWindow(TChannelSession& session) {
  return acknowledged(session, wmSetForeground, {});
}

}  // namespace varlo::platform
