#include "sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace varlo::platform {
namespace {

// About 23 ms at 44.1 kHz: a track that starts is heard within a buffer (a larger one
// made Next wait up to 90 ms for the output's turn), still few enough wake-ups for a
// player that runs for hours, and the consumed-sample position within a tick of the
// scroller of what is heard.
constexpr Uint16 kBufferFrames = 1024;

std::mutex gMutex;
bool gInitialized = false;
bool gDummy = false;

// An SDL device and whom it plays for. SDL calls one fixed function with one
// fixed pointer for a device's life, so the player it serves is looked up at
// each call: a device can then go from one track to the next without being
// closed, which waits for its thread to finish a whole buffer.
struct TOutput {
  SDL_AudioDeviceID Id = 0;
  int Rate = 0;
  int Channels = 0;
  TAudioCallback Callback = nullptr;
  void* User = nullptr;
};
// Outputs in use or kept paused for the next track. Never freed: a device
// still open at exit keeps its thread to the end.
std::vector<std::unique_ptr<TOutput>>& gOutputs = *new std::vector<std::unique_ptr<TOutput>>;
// The one kept paused for the next track; 0 when none.
SDL_AudioDeviceID gSpare = 0;

// Runs on SDL's audio thread with the device's lock held.
void feed(void* output, Uint8* stream, int len) {
  const auto* o = static_cast<const TOutput*>(output);
  if (o->Callback)
    o->Callback(o->User, stream, len);
  else
    std::memset(stream, 0, static_cast<std::size_t>(len));
}

TOutput* findOutput(SDL_AudioDeviceID id) {
  for (const auto& o : gOutputs)
    if (o->Id == id) return o.get();
  return nullptr;
}

// Closes a device for good; returns once its thread has ended.
void closeDevice(SDL_AudioDeviceID id) {
  SDL_CloseAudioDevice(id);
  gOutputs.erase(std::remove_if(gOutputs.begin(), gOutputs.end(),
                                [id](const auto& o) { return o->Id == id; }),
                 gOutputs.end());
}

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
  // The device the last track left, when it plays the same format.
  if (TOutput* spare = findOutput(gSpare); spare && spare->Rate == rate &&
                                          spare->Channels == channels) {
    SDL_LockAudioDevice(spare->Id);
    spare->Callback = callback;
    spare->User = user;
    SDL_UnlockAudioDevice(spare->Id);
    gSpare = 0;
    return spare->Id;
  }
  // Another format: the kept device goes first, as a sound card may take one user only.
  if (gSpare != 0) closeDevice(gSpare);
  gSpare = 0;
  auto output = std::make_unique<TOutput>();
  output->Rate = rate;
  output->Channels = channels;
  output->Callback = callback;
  output->User = user;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = kBufferFrames;
  want.callback = &feed;
  want.userdata = output.get();
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  // A driver that starts but has no device (no sound card, a headless
  // session): switch the process to the dummy driver while nothing uses SDL.
  if (id == 0 && !gDummy && gOutputs.empty()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gInitialized = false;
    if (initDummy()) id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (id == 0) {
    *error = SDL_GetError();
    return 0;
  }
  output->Id = id;
  gOutputs.push_back(std::move(output));
  return id;
}

void CloseAudioOutput(std::uint32_t output) {
  if (output == 0) return;
  std::lock_guard<std::mutex> lock(gMutex);
  TOutput* o = findOutput(output);
  if (!o) return;
  // Paused and serving nobody, it waits for the next track; the one kept
  // before it goes for good.
  SDL_PauseAudioDevice(output, 1);
  SDL_LockAudioDevice(output);
  o->Callback = nullptr;
  o->User = nullptr;
  SDL_UnlockAudioDevice(output);
  if (gSpare != 0 && gSpare != output) closeDevice(gSpare);
  gSpare = output;
}

void PauseAudioOutput(std::uint32_t output, bool pause) {
  if (output != 0) SDL_PauseAudioDevice(output, pause ? 1 : 0);
}

}  // namespace varlo::platform
