// SDL's audio output, shared by every device of the process.
#pragma once

#include <cstdint>
#include <string>

namespace varlo::platform {

using TAudioCallback = void (*)(void* user, std::uint8_t* stream, int len);

// Opens a paused output for 16-bit native-endian samples at rate and channels;
// the callback fills whole buffers. When the sound system has no usable
// device, SDL's dummy driver takes over, which still consumes samples in real
// time. Returns 0 and sets error when no output can be opened.
std::uint32_t OpenAudioOutput(int rate, int channels, TAudioCallback callback, void* user,
                              std::string* error);
// Returns once the callback has finished for good.
void CloseAudioOutput(std::uint32_t output);
// Once a pause returns the callback is not running and will not run again
// until the output is resumed.
void PauseAudioOutput(std::uint32_t output, bool pause);

}  // namespace varlo::platform
