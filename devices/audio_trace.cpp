/* Audio trace: tap counters, the event ring and the host pump's counters. */
#include "devices/audio_trace.h"

#include <atomic>

namespace {

// Each counter is updated on its own with relaxed order, so totals read while a tap is being fed
// need not belong to the same instant.
struct AudioTapCounters {
  std::atomic<u64> frames;
  std::atomic<u64> nonsilent;
  std::atomic<u64> loud;
  std::atomic<s32> peak;
};

AudioTapCounters s_taps[AUDIO_TRACE_TAPS];
// Rates survive audio_trace_init.
s32 s_tap_rate[AUDIO_TRACE_TAPS] = {44100, 44100, 44100, 44100};

AudioTraceEvent s_events[AUDIO_TRACE_RING];
std::atomic<u64> s_event_head;

s32 s_noted_frame;
u64 s_pump_calls, s_pump_skips, s_underruns, s_mute_events, s_unmute_events;
s32 s_queue_hiwater;
// -1 means no level seen yet, since 0 is a real queue level.
s32 s_queue_lowater = -1;

inline bool valid_tap(int tap) { return tap >= 0 && tap < AUDIO_TRACE_TAPS; }

// The result is 32 bits wide because the magnitude of -32768 does not fit in an s16.
inline s32 magnitude(s16 v) { return v < 0 ? -(s32)v : v; }

}  // namespace

extern "C" void audio_trace_init(void) {
  for (AudioTapCounters &t : s_taps) {
    t.frames.store(0, std::memory_order_relaxed);
    t.nonsilent.store(0, std::memory_order_relaxed);
    t.loud.store(0, std::memory_order_relaxed);
    t.peak.store(0, std::memory_order_relaxed);
  }
  s_event_head.exchange(0);
  s_noted_frame = 0;
  s_pump_calls = s_pump_skips = s_underruns = s_mute_events = s_unmute_events = 0;
  s_queue_hiwater = 0;
  s_queue_lowater = -1;
}

extern "C" void audio_trace_set_tap_rate(int tap, s32 rate) {
  if (valid_tap(tap) && rate != 0) s_tap_rate[tap] = rate;
}

extern "C" s32 audio_trace_tap_rate(int tap) { return valid_tap(tap) ? s_tap_rate[tap] : 44100; }

extern "C" void audio_trace_note_frame(s32 frame) { s_noted_frame = frame; }

extern "C" void audio_trace_pcm(int tap, const s16 *frames, int count) {
  if (!valid_tap(tap) || !frames || count < 1) return;
  // Tallies are kept locally and added once per block, which keeps atomic operations out of the
  // sample loop.
  u64 nonsilent = 0, loud = 0;
  s32 peak = 0;
  for (int i = 0; i < count; ++i) {
    const s32 l = magnitude(frames[2 * i]), r = magnitude(frames[2 * i + 1]);
    // A frame is judged by its louder channel: (300, -10) counts once as non-silent and once as
    // loud.
    const s32 m = l > r ? l : r;
    nonsilent += m != 0;
    loud += m > 256;
    if (m > peak) peak = m;
  }
  AudioTapCounters &t = s_taps[tap];
  t.nonsilent.fetch_add(nonsilent, std::memory_order_relaxed);
  t.loud.fetch_add(loud, std::memory_order_relaxed);
  s32 seen = t.peak.load(std::memory_order_relaxed);
  // A failed exchange reloads `seen`, so the loop ends once this peak is stored or another thread
  // has stored one at least as large.
  while (peak > seen && !t.peak.compare_exchange_weak(seen, peak, std::memory_order_relaxed)) {
  }
  t.frames.fetch_add((u64)count, std::memory_order_relaxed);
}

extern "C" void audio_trace_event(u32 type, s32 value, s32 level) {
  // A plain load and store suffice only because one thread appends; a second appender could take
  // the same slot.
  const u64 head = s_event_head.load(std::memory_order_relaxed);
  AudioTraceEvent &e = s_events[head % AUDIO_TRACE_RING];
  e.sequence = head;
  // Places the event on the time line of SPU output frames.
  e.tap0_frames = s_taps[0].frames.load(std::memory_order_relaxed);
  e.frame = s_noted_frame;
  e.type = (u16)type;
  e.reserved = 0;
  e.value = value;
  e.level = level;
  // Published after the fields are filled: a reader that acquires this head sees the complete
  // record.
  s_event_head.store(head + 1, std::memory_order_release);
  switch (type) {
    case AUDIO_TRACE_PUMP_RENDER:
      ++s_pump_calls;
      // Only render events carry a queue level here, so only they move the two water marks.
      if (level > s_queue_hiwater) s_queue_hiwater = level;
      if (s_queue_lowater < 0 || level < s_queue_lowater) s_queue_lowater = level;
      break;
    case AUDIO_TRACE_PUMP_SKIP: ++s_pump_skips; break;
    case AUDIO_TRACE_UNDERRUN: ++s_underruns; break;
    case AUDIO_TRACE_MUTE: ++s_mute_events; break;
    case AUDIO_TRACE_UNMUTE: ++s_unmute_events; break;
    default: break;
  }
}

extern "C" void audio_trace_get_stats(AudioTraceStats *out) {
  if (!out) return;
  *out = AudioTraceStats{};
  for (int i = 0; i < AUDIO_TRACE_TAPS; ++i) {
    out->frames[i] = s_taps[i].frames.load(std::memory_order_relaxed);
    out->nonsilent[i] = s_taps[i].nonsilent.load(std::memory_order_relaxed);
    out->loud[i] = s_taps[i].loud.load(std::memory_order_relaxed);
    out->peaks[i] = s_taps[i].peak.load(std::memory_order_relaxed);
  }
  out->pump_calls = s_pump_calls;
  out->pump_skips = s_pump_skips;
  out->underruns = s_underruns;
  out->queue_hiwater = s_queue_hiwater;
  out->queue_lowater = s_queue_lowater < 0 ? 0 : s_queue_lowater;
  out->mute_events = s_mute_events;
  out->unmute_events = s_unmute_events;
  out->event_head = s_event_head.load(std::memory_order_acquire);
}

extern "C" u64 audio_trace_tap_total(int tap) {
  return valid_tap(tap) ? s_taps[tap].frames.load(std::memory_order_relaxed) : 0;
}

extern "C" u64 audio_trace_events_total(void) { return s_event_head.load(std::memory_order_acquire); }

extern "C" u32 audio_trace_events_get(AudioTraceEvent *out, u32 n) {
  if (!out || n == 0) return 0;
  const u64 head = s_event_head.load(std::memory_order_acquire);
  u64 count = head < AUDIO_TRACE_RING ? head : AUDIO_TRACE_RING;
  if (n < count) count = n;
  // With head 524290 and n 3 this starts at event 524287 and reads slots 524287, 0 and 1.
  const u64 first = head - count;
  for (u64 i = 0; i < count; ++i) out[i] = s_events[(first + i) % AUDIO_TRACE_RING];
  return (u32)count;
}

extern "C" int audio_trace_dump_wav(int, const char *) { return -1; }
