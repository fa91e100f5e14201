/*
 * Builds and checks the payloads of the hand-off messages and sends them over a channel session.
 * Both payload kinds are little-endian 32-bit fields, written by putU32 and read by getU32, and
 * each starts with kHandOffVersion. The decoders reject any payload whose counts and bytes do not
 * match exactly, and they leave the caller's output untouched when they do. SendHandOff queues
 * every text and then one front request into a single RequestAll. When an activation is carried
 * and that batch fails, it falls back to a plain hoFront through BringPlayerToFront.
 */
#include "hand_off_protocol.h"

#include <cstdlib>

namespace varlo::platform {

namespace {

// Little-endian: 0x8001 goes out as 01 80 00 00, the order getU32 reads back.
void putU32(TChannelBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t getU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

}  // namespace

TChannelBytes EncodeHandOffText(const std::u16string& text) {
  // The count covers the closing zero: "ab" gives (2 + 1) * 2 = 6 bytes, so a 14-byte payload with
  // the 8-byte header.
  const auto byteCount = static_cast<std::uint32_t>((text.size() + 1) * 2);
  TChannelBytes out;
  out.reserve(kHandOffTextHeaderSize + byteCount);
  putU32(out, kHandOffVersion);
  putU32(out, byteCount);
  // Written in place: a start hands over tens of thousands of these.
  out.resize(kHandOffTextHeaderSize + byteCount);
  std::uint8_t* bytes = out.data() + kHandOffTextHeaderSize;
  for (char16_t c : text) {
    *bytes++ = static_cast<std::uint8_t>(c & 0xFF);
    *bytes++ = static_cast<std::uint8_t>(c >> 8);
  }
  bytes[0] = bytes[1] = 0;
  return out;
}

bool DecodeHandOffText(const TChannelBytes& payload, std::u16string& text) {
  if (payload.size() < kHandOffTextHeaderSize) return false;
  if (getU32(payload.data()) != kHandOffVersion) return false;
  const std::uint32_t byteCount = getU32(payload.data() + 4);
  // The count must equal the bytes after the header exactly, so both trailing and missing bytes
  // fail.
  if (payload.size() - kHandOffTextHeaderSize != byteCount) return false;
  if (byteCount < 2 || byteCount % 2 != 0) return false;
  const std::uint8_t* bytes = payload.data() + kHandOffTextHeaderSize;
  // Characters before the zero: a count of 6 gives 2, and the loop below checks indices 0 to 2,
  // wanting the zero at 2 and nowhere else.
  const std::size_t count = byteCount / 2 - 1;
  std::u16string out(count, u'\0');
  for (std::size_t i = 0; i <= count; ++i) {
    const char16_t c = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // The zero must end the text, and only end it.
    if ((c == 0) != (i == count)) return false;
    if (i < count) out[i] = c;
  }
  // The caller's text changes only here; every rejection above leaves it as it was.
  text = std::move(out);
  return true;
}

std::string PlayerSocketPath() { return ChannelPath(kPlayerSocketName); }

bool FindRunningPlayer(std::string& path) {
  path = PlayerSocketPath();
  // path is set even when this returns false; an empty path, which ChannelPath gives when there is
  // no usable folder or fitting address, is never connected to.
  return !path.empty() && ChannelIsLive(path);
}

bool SendHandOff(TChannelSession& session, const std::vector<std::u16string>& texts) {
  std::vector<TChannelFrame> frames;
  frames.reserve(texts.size() + 1);
  for (const std::u16string& t : texts) frames.push_back({hoText, EncodeHandOffText(t)});
  frames.push_back({hoFront, {}});
  return session.RequestAll(frames, kHandOffTimeoutMs);
}

TActivation ActivationFromEnvironment() {
  TActivation out;
  const auto take = [](const char* name) {
    const char* value = std::getenv(name);
    std::string text = value ? value : "";
    // An unset variable and one longer than kMaxActivationBytes both become empty, never a
    // truncated token.
    return text.size() <= kMaxActivationBytes ? text : std::string();
  };
  out.Token = take("XDG_ACTIVATION_TOKEN");
  out.StartupId = take("DESKTOP_STARTUP_ID");
  return out;
}

TChannelBytes EncodeActivation(const TActivation& activation) {
  TChannelBytes out;
  putU32(out, kHandOffVersion);
  // Token first, then StartupId, each as a count and its raw bytes with no terminator;
  // DecodeActivation reads them in the same order.
  for (const std::string* text : {&activation.Token, &activation.StartupId}) {
    putU32(out, static_cast<std::uint32_t>(text->size()));
    out.insert(out.end(), text->begin(), text->end());
  }
  return out;
}

bool DecodeActivation(const TChannelBytes& payload, TActivation& activation) {
  std::size_t at = 0;
  const auto u32 = [&](std::uint32_t& v) {
    // at never passes the payload size, so this subtraction cannot wrap; a field cut short fails
    // instead of reading past the end.
    if (payload.size() - at < 4) return false;
    v = getU32(payload.data() + at);
    at += 4;
    return true;
  };
  std::uint32_t version = 0;
  if (!u32(version) || version != kHandOffVersion) return false;
  TActivation out;
  for (std::string* text : {&out.Token, &out.StartupId}) {
    std::uint32_t n = 0;
    if (!u32(n) || n > kMaxActivationBytes || payload.size() - at < n) return false;
    text->assign(payload.begin() + static_cast<std::ptrdiff_t>(at),
                 payload.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (text->find('\0') != std::string::npos) return false;
    at += n;
  }
  // Bytes left over after the two texts make the payload malformed.
  if (at != payload.size()) return false;
  activation = std::move(out);
  return true;
}

bool SendHandOff(TChannelSession& session, const std::vector<std::u16string>& texts,
                 const TActivation& activation) {
  std::vector<TChannelFrame> frames;
  frames.reserve(texts.size() + 1);
  for (const std::u16string& t : texts) frames.push_back({hoText, EncodeHandOffText(t)});
  if (activation.Empty()) {
    frames.push_back({hoFront, {}});
    return session.RequestAll(frames, kHandOffTimeoutMs);
  }
  frames.push_back({hoFrontActivated, EncodeActivation(activation)});
  if (session.RequestAll(frames, kHandOffTimeoutMs)) return true;
  // A player that predates the activation has handled the texts and closed
  // the connection at it: ask again without it.
  return BringPlayerToFront(session);
}

bool BringPlayerToFront(TChannelSession& session, const TActivation& activation) {
  TChannelFrame reply;
  // reply.Kind is checked as well, because Request takes any well-formed frame as the answer.
  if (!activation.Empty() &&
      session.Request(hoFrontActivated, EncodeActivation(activation), &reply, kHandOffTimeoutMs))
    return reply.Kind == hoFrontActivated;
  // No activation, or a player that closed the connection at it.
  return session.Request(hoFront, {}, &reply, kHandOffTimeoutMs) && reply.Kind == hoFront;
}

}  // namespace varlo::platform
