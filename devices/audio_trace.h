/* Diagnostic recorder of the audio path. Four taps count the stereo frames
   passing four points (0 SPU output, 1 CD audio into the SPU, 2 host output
   stream, 3 SPU dry voice sum); an event ring records what the SPU, the
   CD-ROM, the DMA controller and the host pump did. It never changes audio.

   Events are appended from the emulation thread only. Tap 2 is also fed from
   the host's audio thread, so the tap counters are atomics. */
#ifndef MORV_DEVICES_AUDIO_TRACE_H
#define MORV_DEVICES_AUDIO_TRACE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AUDIO_TRACE_TAPS 4
#define AUDIO_TRACE_RING 524288u

enum {
  AUDIO_TRACE_SPU_WRITE = 1,    /* value: register address, level: value written */
  AUDIO_TRACE_PUMP_RENDER = 2,  /* frames rendered, host queue level */
  AUDIO_TRACE_PUMP_SKIP = 3,    /* bytes skipped */
  AUDIO_TRACE_UNDERRUN = 4,     /* missing bytes or 0; level 0 or 1 */
  AUDIO_TRACE_MUTE = 5,         /* frames; level 0 or 2 */
  AUDIO_TRACE_UNMUTE = 6,       /* frames; level 0 or 2 */
  AUDIO_TRACE_CD_PUSH = 7,      /* cycle count, CD ring fill */
  AUDIO_TRACE_DMA_SPU = 8,      /* written by the DMA controller */
  AUDIO_TRACE_XA_DELIVERY = 9,  /* written by the CD-ROM controller */
  AUDIO_TRACE_PUMP_SINK = 10,   /* fast-forward sink: frames rendered */
  AUDIO_TRACE_DMA_SPU_END = 11, /* written by the DMA controller */
};

typedef struct AudioTraceEvent {
  u64 sequence;
  u64 tap0_frames;
  s32 frame; /* the noted host frame number */
  u16 type;
  u16 reserved;
  s32 value;
  s32 level;
} AudioTraceEvent;

typedef struct AudioTraceStats {
  u64 frames[AUDIO_TRACE_TAPS];
  u64 nonsilent[AUDIO_TRACE_TAPS];
  u64 loud[AUDIO_TRACE_TAPS];
  s32 peaks[AUDIO_TRACE_TAPS];
  u64 pump_calls, pump_skips, underruns;
  s32 queue_hiwater, queue_lowater; /* low water 0 when never set */
  u64 mute_events, unmute_events;
  u64 event_head;
} AudioTraceStats;

/* Zeroes the taps, the event head, the noted frame and the counters (the
   ring's contents stay). */
void audio_trace_init(void);
void audio_trace_set_tap_rate(int tap, s32 rate);
s32 audio_trace_tap_rate(int tap);
void audio_trace_note_frame(s32 frame);
/* Accounts `count` interleaved stereo frames at a tap: non-silent when the
   larger magnitude is not 0, loud above 256. */
void audio_trace_pcm(int tap, const s16 *frames, int count);
void audio_trace_event(u32 type, s32 value, s32 level);
void audio_trace_get_stats(AudioTraceStats *out);
u64 audio_trace_tap_total(int tap);
u64 audio_trace_events_total(void);
/* Copies the newest min(n, head, ring) events, oldest first. */
u32 audio_trace_events_get(AudioTraceEvent *out, u32 n);
/* No WAV dump from the trace (see devices/spu_wav.h); returns -1. */
int audio_trace_dump_wav(int tap, const char *path);

#ifdef __cplusplus
}
#endif

#endif
