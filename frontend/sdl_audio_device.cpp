#include "frontend/sdl_audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

SDL_AudioDeviceID s_device;
bool s_audio_up;
/* Queue mode: the bytes still to play, from s_queue_head on. SDL's own
   queue plays from a thread too small for this program's thread-local
   storage, so the device pulls from this one. */
std::vector<uint8_t> s_queue;
size_t s_queue_head;

void drain_queue(void *, Uint8 *buffer, int bytes) {
  const size_t n = std::min(size_t(bytes), s_queue.size() - s_queue_head);
  if (n) std::memcpy(buffer, s_queue.data() + s_queue_head, n);
  std::memset(buffer + n, 0, size_t(bytes) - n);
  s_queue_head += n;
  if (s_queue_head == s_queue.size()) {
    s_queue.clear();
    s_queue_head = 0;
  } else if (s_queue_head >= 65536) {  // played bytes never pile up
    s_queue.erase(s_queue.begin(), s_queue.begin() + std::ptrdiff_t(s_queue_head));
    s_queue_head = 0;
  }
}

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
  w.callback = want->callback ? want->callback : drain_queue;
  w.userdata = want->userdata;
  s_queue.clear();
  s_queue_head = 0;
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

int psx_sdl_audio_queue(uint32_t, const void *data, uint32_t bytes) {
  if (!s_device) return -1;
  const uint8_t *p = static_cast<const uint8_t *>(data);
  SDL_LockAudioDevice(s_device);
  s_queue.insert(s_queue.end(), p, p + bytes);
  SDL_UnlockAudioDevice(s_device);
  return 0;
}

uint32_t psx_sdl_audio_queued_size(uint32_t) {
  if (!s_device) return 0;
  SDL_LockAudioDevice(s_device);
  const size_t n = s_queue.size() - s_queue_head;
  SDL_UnlockAudioDevice(s_device);
  return uint32_t(n);
}

void psx_sdl_audio_close(uint32_t) {
  if (s_device) SDL_CloseAudioDevice(s_device);
  s_device = 0;
  if (s_audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s_audio_up = false;
}

}  // extern "C"
