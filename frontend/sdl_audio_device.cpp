/*
 * Runs one SDL audio device, fed either by the caller's callback or by a stream that
 * psx_sdl_audio_queue fills and drain_queue empties. As there is a single device, the handle
 * arguments are ignored. The order is init, open, resume; close also ends the audio subsystem, so
 * a new open needs init again.
 */
#include "frontend/sdl_audio_device.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

SDL_AudioDeviceID s_device;
bool s_audio_up;
/* Queue mode: the frames still to play, converted to the device rate. SDL's
   own queue plays from a thread too small for this program's thread-local
   storage, so the device pulls from this stream. */
SDL_AudioStream *s_queue;

void drain_queue(void *, Uint8 *buffer, int bytes) {
  const int got = SDL_AudioStreamGet(s_queue, buffer, bytes);
  const int n = got < 0 ? 0 : got;
  // Fills what the stream could not supply with silence: 600 of 1024 bytes leaves 424 zeros.
  std::memset(buffer + n, 0, size_t(bytes - n));
}

void free_queue() {
  if (s_queue) SDL_FreeAudioStream(s_queue);
  s_queue = nullptr;
}

}  // namespace

extern "C" {

uint32_t psx_audio_format_s16le(void) {
  return AUDIO_S16LSB;
}

int psx_sdl_audio_init(PsxError *err) {
  if (s_audio_up) return 1;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    psx_error_set(err, "SDL audio init failed: %s", SDL_GetError());
    return 0;
  }
  s_audio_up = true;
  return 1;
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
  if (!want->callback) {
    // Queued frames may have their own rate; the stream converts them to the device's.
    const int from = want->queue_freq > 0 ? want->queue_freq : want->freq;
    s_queue = SDL_NewAudioStream(w.format, w.channels, from, w.format, w.channels, w.freq);
    if (!s_queue) return 0;
  }
  SDL_AudioSpec got{};
  // No format changes are allowed, so SDL converts where needed and *want also describes the
  // result. The device starts paused.
  s_device = SDL_OpenAudioDevice(nullptr, 0, &w, &got, 0);
  if (!s_device) {
    free_queue();
    return 0;
  }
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
  if (!s_device || !s_queue) return -1;
  // SDL holds this lock while the callback runs, which keeps drain_queue off the stream meanwhile.
  SDL_LockAudioDevice(s_device);
  const int rc = SDL_AudioStreamPut(s_queue, data, int(bytes));
  SDL_UnlockAudioDevice(s_device);
  return rc == 0 ? 0 : -1;
}

uint32_t psx_sdl_audio_queued_size(uint32_t) {
  if (!s_device || !s_queue) return 0;
  SDL_LockAudioDevice(s_device);
  const int n = SDL_AudioStreamAvailable(s_queue);
  SDL_UnlockAudioDevice(s_device);
  return n > 0 ? uint32_t(n) : 0u;
}

void psx_sdl_audio_close(uint32_t) {
  // The device goes first, because its callback reads the stream freed below.
  if (s_device) SDL_CloseAudioDevice(s_device);
  s_device = 0;
  free_queue();
  if (s_audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s_audio_up = false;
}

}  // extern "C"
