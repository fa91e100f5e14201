// What a later start sends to the running window, as a peer may send it: a
// byte stream cut into frames, and the text messages among them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/hand_off_protocol.h"
#include "platform/local_channel.h"

using namespace varlo::platform;

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken rule: %s\n", what);
  __builtin_trap();
}

void decodeText(const TChannelBytes& payload) {
  std::u16string text;
  if (!DecodeHandOffText(payload, text)) return;
  check(text.find(u'\0') == std::u16string::npos, "a text holds a zero");
  check(text.size() <= kMaxHandOffTextLength || payload.size() > kMaxFramePayload,
        "a text longer than a frame carries");
  check(EncodeHandOffText(text) == payload, "a text does not encode back to its payload");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the stream arrives: in pieces of 1 to 256 bytes.
  const std::size_t piece = std::size_t(data[0]) + 1;
  ++data;
  --size;

  // The payload alone, as if a frame had carried it.
  decodeText(TChannelBytes(data, data + size));

  TFrameReader reader;
  TChannelFrame frame;
  std::size_t frames = 0;
  for (std::size_t at = 0; at < size; at += piece) {
    reader.Append(data + at, std::min(piece, size - at));
    TFrameReader::TResult result;
    while ((result = reader.Next(frame)) == TFrameReader::frComplete) {
      ++frames;
      check(frame.Payload.size() <= kMaxFramePayload, "an oversized frame");
      const TChannelBytes encoded = EncodeFrame(frame.Kind, frame.Payload);
      check(encoded.size() == kFrameHeaderSize + frame.Payload.size(), "a frame's size");
      if (frame.Kind == hoText) decodeText(frame.Payload);
    }
    if (result == TFrameReader::frBad) break;
  }
  check(frames * kFrameHeaderSize <= size, "more frames than the bytes hold");
  return 0;
}
