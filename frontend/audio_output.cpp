/*
 * Pumps the machine's stereo frames to the playback device, either through the resampling ring
 * s_drc or, in legacy mode, straight into the device queue. audio_output_open picks the path and
 * sets it up; audio_output_ready then drains the machine through s_block, with the audio gate
 * deciding between delivering and discarding, while the device calls sdl_drc_callback to pull from
 * the ring. audio_output_update moves the gate and handles the fade into a mute. s_drc_ready tells
 * whether the ring has its storage.
 */
#include "frontend/audio_output.h"

#include <cstdio>
#include <cstring>

#include "config/host_options.h"
#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "core/psx_netplay_hooks.h"
#include "frontend/audio_gate.h"
#include "frontend/host_osd.h"
#include "frontend/sdl_audio_device.h"
#include "machine/machine.h"
#include "util/psx_log.h"

namespace {

constexpr int kRate = 44100;  // the SPU's
constexpr int kBlockFrames = 2048;

double s_target_ms = AUDIO_OUTPUT_DEFAULT_TARGET_MS;
uint32_t s_device;
int s_host_rate = kRate;
Rab s_drc;
bool s_drc_ready;  // read by the pull callback; set before resume, cleared after close
s16 s_block[2 * kBlockFrames];
bool s_had_audio;  // the legacy queue has been fed

bool s_legacy;  // the legacy queue: chosen from the environment as a device opens

bool legacy_mode() {
  return s_legacy;
}

bool delivering() {
  return s_device && (legacy_mode() || s_drc_ready);
}

void sdl_drc_callback(void *, uint8_t *buffer, int bytes) {
  if (!s_drc_ready) {
    std::memset(buffer, 0, (size_t)bytes);
    return;
  }
  // Four bytes make one stereo frame of 16-bit samples, so 4,096 bytes ask for 1,024 frames.
  rab_pull(&s_drc, reinterpret_cast<int16_t *>(buffer), bytes / 4);
}

/* The legacy queue takes the block unless 200 ms already wait. */
void queue(int n) {
  const uint32_t queued = psx_sdl_audio_queued_size(s_device);
  if (queued == 0 && s_had_audio) g_legacy_underruns++;
  // Measured in bytes: at 44100 Hz the limit is 35,280 bytes, or 8,820 frames. A block that finds
  // more waiting is dropped whole.
  if (queued > uint32_t(s_host_rate) * 4u / 5u) return;
  if (psx_sdl_audio_queue(s_device, s_block, uint32_t(n) * 4u) == 0) s_had_audio = true;
}

/* The master volume, then the block into the output ring. */
void deliver(int n) {
  const int volume = host_volume_get();
  if (volume < 100)
    for (int i = 0; i < 2 * n; ++i) s_block[i] = (s16)((float)s_block[i] * ((float)volume / 100.0f));
  if (legacy_mode()) {
    queue(n);
    return;
  }
  psx_sdl_audio_lock(s_device);
  rab_push(&s_drc, s_block, n);
  psx_sdl_audio_unlock(s_device);
}

}  // namespace

AudioChoices audio_choices_resolve(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings *settings) {
  AudioChoices c;
  if (game) c.target_ms = game->audio_buffer_ms;
  if (settings) c.frequency = settings->frequency.value;
  return c;
}

extern "C" {

uint64_t g_legacy_underruns;

int audio_output_open(const AudioChoices *choices) {
  if (s_device) return 0;
  // The ring's controller divides by the target, so a value of 0 or less must not reach it.
  s_target_ms = choices->target_ms > 0.0 ? choices->target_ms : AUDIO_OUTPUT_DEFAULT_TARGET_MS;
  s_legacy = psx_host_options()->audio_legacy != 0;
  PsxError err;
  if (!psx_sdl_audio_init(&err)) {
    psx_log(PSX_LOG_WARN, "morvathen: no audio (%s)\n", err.text);
    return -1;
  }
  PsxAudioSpec want{};
  want.freq = choices->frequency;
  want.format = psx_audio_format_s16le();
  want.channels = 2;
  want.samples = 1024;
  want.callback = legacy_mode() ? nullptr : sdl_drc_callback;
  want.queue_freq = kRate;
  PsxAudioSpec have{};
  s_device = psx_sdl_audio_open(&want, &have);
  if (!s_device) {
    psx_log(PSX_LOG_WARN, "morvathen: no audio device\n");
    psx_sdl_audio_close(0);
    return -1;
  }
  RabConfig c;
  rab_config_defaults(&c);
  c.in_rate = kRate;
  // The ring resamples to the rate the device reports, which need not be the requested one.
  c.out_rate = have.freq;
  s_host_rate = have.freq;
  c.target_ms = s_target_ms;
  s_had_audio = false;
  // If the ring cannot be set up the device still opens, and the callback fills its buffers with
  // silence.
  s_drc_ready = !legacy_mode() && rab_init(&s_drc, &c) == 0;
  audio_output_ready(nullptr);
  psx_sdl_audio_resume(s_device);
  return 0;
}

int audio_output_is_open(void) {
  return s_device ? 1 : 0;
}

void audio_output_ready(void *) {
  if (!delivering()) return;
  const int gate = audio_gate_current();
  // A rollback's re-simulated frames were heard once already: their sound is dropped.
  const bool replay = psx_netplay_is_resimulating() != 0;
  // Read until empty even when the gate discards, so stale sound does not build up and play once
  // the gate opens.
  for (int n; (n = psx_machine_audio_read(s_block, kBlockFrames)) > 0;) {
    if (gate == AUDIO_GATE_SINK) g_turbo_audio_sink_frames += uint64_t(n);
    if (gate != AUDIO_GATE_PLAY || replay) continue;
    // Comes after the discards, so that the fade-in is spent on frames that are delivered.
    audio_gate_fade_in(s_block, n);
    deliver(n);
  }
}

void audio_output_update(int mute, int turbo) {
  int fade_out = 0;
  audio_gate_update(mute, turbo, &fade_out);
  if (!fade_out || !delivering()) return;
  // The gate is already muted here, so frames beyond these 1,764 are discarded by
  // audio_output_ready while it stays muted.
  const int n = psx_machine_audio_read(s_block, AUDIO_GATE_FADE_FRAMES);
  audio_gate_fade_out(s_block, n);
  deliver(n);
}

void audio_output_stats(RabStats *stats) {
  if (s_drc_ready) {
    rab_get_stats(&s_drc, stats);
  } else {
    *stats = RabStats{};
  }
}

int psx_audio_out_stats(double *fill_ms, double *target_ms, uint64_t *underruns, uint64_t *overflows,
                        double *correction, int *legacy, int *host_rate) {
  if (!s_device) return 0;
  RabStats st;
  audio_output_stats(&st);
  if (!s_drc_ready) {
    st = RabStats{};
    // Bytes waiting over bytes per second: 35,280 at 44100 Hz are 200 ms.
    st.fill_ms = double(psx_sdl_audio_queued_size(s_device)) / (4.0 * s_host_rate) * 1000.0;
    st.underrun_frames = g_legacy_underruns;
  }
  if (fill_ms) *fill_ms = st.fill_ms;
  if (target_ms) *target_ms = s_drc_ready ? s_target_ms : 0.0;
  if (underruns) *underruns = st.underrun_frames;
  if (overflows) *overflows = st.overflow_frames;
  if (correction) *correction = st.correction;
  if (legacy) *legacy = legacy_mode() ? 1 : 0;
  if (host_rate) *host_rate = s_host_rate;
  return 1;
}

void audio_output_close(void) {
  if (s_device) psx_sdl_audio_close(s_device);
  s_device = 0;
  // Only a ring that rab_init completed has storage to free.
  if (s_drc_ready) rab_free(&s_drc);
  s_drc_ready = false;
}

}  // extern "C"
