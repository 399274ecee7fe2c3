#include "frontend/sdl_audio_device.h"

#include <SDL.h>

#include <cstdio>

namespace {

SDL_AudioDeviceID s_device;
bool s_audio_up;

}  // namespace

extern "C" {

uint32_t psx_audio_format_s16le(void) {
  return AUDIO_S16LSB;
}

int psx_sdl_audio_init(char *err, int cap) {
  if (s_audio_up) return 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (err && cap > 0) std::snprintf(err, (size_t)cap, "SDL audio init failed: %s", SDL_GetError());
    return -1;
  }
  s_audio_up = true;
  return 0;
}

uint32_t psx_sdl_audio_open(const PsxAudioSpec *want, PsxAudioSpec *have) {
  if (!want || s_device || !s_audio_up) return 0;
  SDL_AudioSpec w{};
  w.freq = want->freq;
  w.format = (SDL_AudioFormat)want->format;
  w.channels = want->channels;
  w.samples = want->samples;
  w.callback = want->callback;
  w.userdata = want->userdata;
  SDL_AudioSpec got{};
  s_device = SDL_OpenAudioDevice(nullptr, 0, &w, &got, 0);
  if (!s_device) return 0;
  if (have) *have = *want;
  return s_device;
}

int psx_sdl_audio_resume(uint32_t) {
  if (!s_device) return -1;
  SDL_PauseAudioDevice(s_device, 0);
  return 0;
}

void psx_sdl_audio_lock(uint32_t) {
  if (s_device) SDL_LockAudioDevice(s_device);
}

void psx_sdl_audio_unlock(uint32_t) {
  if (s_device) SDL_UnlockAudioDevice(s_device);
}

void psx_sdl_audio_close(uint32_t) {
  if (s_device) SDL_CloseAudioDevice(s_device);
  s_device = 0;
  if (s_audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s_audio_up = false;
}

}  // extern "C"
