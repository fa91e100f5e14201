#include "sdl_audio.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace varlo::platform {
namespace {

// About 90 ms at 44.1 kHz: few enough wake-ups for a player that runs for hours, and
// the consumed-sample position still within a tick of the scroller of what is heard.
constexpr Uint16 kBufferFrames = 4096;

std::mutex gMutex;
bool gInitialized = false;
bool gDummy = false;
int gOpenOutputs = 0;

bool isDummyRequested() {
  const char* driver = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  return driver && std::strcmp(driver, "dummy") == 0;
}

bool initDummy() {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  gDummy = true;
  gInitialized = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return gInitialized;
}

bool initAudio() {
  if (gInitialized) return true;
  // The host application owns SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  gDummy = isDummyRequested();
  gInitialized = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return gInitialized || (!gDummy && initDummy());
}

}  // namespace

std::uint32_t OpenAudioOutput(int rate, int channels, TAudioCallback callback, void* user,
                              std::string* error) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!initAudio()) {
    *error = SDL_GetError();
    return 0;
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = kBufferFrames;
  want.callback = callback;
  want.userdata = user;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  // A driver that starts but has no device (no sound card, a headless
  // session): switch the process to the dummy driver while nothing uses SDL.
  if (id == 0 && !gDummy && gOpenOutputs == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gInitialized = false;
    if (initDummy()) id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (id == 0) {
    *error = SDL_GetError();
    return 0;
  }
  ++gOpenOutputs;
  return id;
}

void CloseAudioOutput(std::uint32_t output) {
  if (output == 0) return;
  SDL_CloseAudioDevice(output);
  std::lock_guard<std::mutex> lock(gMutex);
  --gOpenOutputs;
}

void PauseAudioOutput(std::uint32_t output, bool pause) {
  if (output != 0) SDL_PauseAudioDevice(output, pause ? 1 : 0);
}

}  // namespace varlo::platform
