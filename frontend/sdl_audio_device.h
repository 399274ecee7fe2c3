/* The host playback device over SDL2's audio: one device, pulled by a
   callback on SDL's audio thread, or fed from a queue when opened without
   one; the queue converts its frames to the device rate. The lock is the
   one SDL holds around the callback, so work under psx_sdl_audio_lock never
   overlaps a pull. The device argument is accepted and ignored (there is
   only one). */
#ifndef MORV_FRONTEND_SDL_AUDIO_DEVICE_H
#define MORV_FRONTEND_SDL_AUDIO_DEVICE_H

#include <stdint.h>

#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PsxAudioCallback)(void *userdata, uint8_t *buffer, int bytes);

typedef struct PsxAudioSpec {
  int32_t freq;     /* frames per second */
  uint32_t format;  /* an SDL audio format code */
  uint8_t channels;
  uint16_t samples; /* buffer size hint in frames */
  PsxAudioCallback callback;
  void *userdata;
  int32_t queue_freq; /* queue mode: rate of the frames queued (0: freq) */
} PsxAudioSpec;

/* Signed 16-bit little-endian samples. */
uint32_t psx_audio_format_s16le(void);
/* Initialises SDL's audio subsystem; 1, or 0 with SDL's message in `err`. */
int psx_sdl_audio_init(PsxError *err);
/* Opens the default playback device paused, with want's rate, format,
   channels and buffer size exactly (SDL converts when the hardware differs);
   the device id, or 0 when want is null, a device is open or opening (or,
   without a callback, making the queue's converter) fails.
   `have` receives want's values. */
uint32_t psx_sdl_audio_open(const PsxAudioSpec *want, PsxAudioSpec *have);
/* 0, or -1 when no device is open. */
int psx_sdl_audio_resume(uint32_t dev);
void psx_sdl_audio_lock(uint32_t dev);
/* Queue mode: appends `bytes` of samples; 0, or -1. */
int psx_sdl_audio_queue(uint32_t dev, const void *data, uint32_t bytes);
/* Queue mode: the bytes still to play, at the device rate (0 without a
   device). */
uint32_t psx_sdl_audio_queued_size(uint32_t dev);
void psx_sdl_audio_unlock(uint32_t dev);
/* Closes the device (its callback has returned for good) and SDL's audio. */
void psx_sdl_audio_close(uint32_t dev);

#ifdef __cplusplus
}
#endif

#endif
