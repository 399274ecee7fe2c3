/* The guest's sound on the host's default playback device. The machine's
   SPU clock fills its audio ring in emulated time; at every audio_ready the
   pump moves those frames, under the device lock, into the drift-corrected
   output ring, from which the device's pull callback draws at the device
   rate on SDL's audio thread. With MORVATHEN_AUDIO_LEGACY
   set (not empty and not starting with "0"; read once) the frames are
   queued on the device instead, converted to its rate, at most 200 ms
   ahead. Without a device the guest runs silent. */
#ifndef MORV_FRONTEND_AUDIO_OUTPUT_H
#define MORV_FRONTEND_AUDIO_OUTPUT_H

#include <stdint.h>

#include "frontend/audio_drift_ring.h"

#define AUDIO_OUTPUT_DEFAULT_TARGET_MS 180.0

#ifdef __cplusplus
namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}  // namespace MorvathenV4

/* What the output opens with: the sample rate ([audio] frequency of
   "settings.toml") and the fill the output ring steers towards and waits
   for before playing ([audio] buffer_ms of "game.toml"; not above 0: the
   default). */
struct AudioChoices {
  int32_t frequency = 44100;
  double target_ms = AUDIO_OUTPUT_DEFAULT_TARGET_MS;
};

/* `game` null without a "game.toml", `settings` without a "settings.toml".
   Nothing applied. */
AudioChoices audio_choices_resolve(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings *settings);

extern "C" {
#endif

/* Opens the device at the chosen rate in stereo and the ring, moves the
   frames the machine has waiting, then starts playback. 0, or -1 (no device:
   the reason is printed and the run stays silent). */
int audio_output_open(const AudioChoices *choices);
int audio_output_is_open(void);
/* A PsxHost audio_ready callback (the user pointer is not used): moves the
   waiting frames to the device, or drains and discards them while the audio
   gate is muted or sinking. */
void audio_output_ready(void *user);
/* The VBlank's audio decision (audio_gate_update); a mute that starts now
   fades out the frames waiting and delivers them. */
void audio_output_update(int mute, int turbo);
/* Statistics of the output ring (all zero while closed). */
void audio_output_stats(RabStats *stats);
/* The output for diagnostics: ring fill and target in ms, underrun and
   overflow frames, the current rate correction, whether the legacy queue
   runs and the device rate (the queue: its fill, underruns counted when it
   ran dry, the rest 0). 1 when a device is open (any pointer may be NULL);
   0 and nothing written else. */
int psx_audio_out_stats(double *fill_ms, double *target_ms, uint64_t *underruns, uint64_t *overflows,
                        double *correction, int *legacy, int *host_rate);
/* Times the legacy queue was found empty after it had played. */
extern uint64_t g_legacy_underruns;
/* Closes the device first, then frees the ring. */
void audio_output_close(void);

#ifdef __cplusplus
}
#endif

#endif
