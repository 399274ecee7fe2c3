// The audio trace (taps, counters, event ring) and the host audio path.
#include <string>
#include <vector>

#include "debug/debug_files.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server_internal.h"
#include "debug/debug_text.h"
#include "devices/audio_trace.h"

namespace {

// The event type is the index into the table, so the order of the names must follow the type
// numbers. Type 0 and types past the end both give "?".
const char *event_kind(u16 type) {
  static const char *const kNames[] = {"?",       "REG",     "RENDER", "SKIP",    "UNDERRUN", "MUTE",
                                       "UNMUTE",  "CD_PUSH", "DMA",    "XA_ZERO", "SINK_DROP"};
  return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "?";
}

}  // namespace

// Builds one JSON line from two sources: the trace's own counters for the three named taps, and
// the state of the host output under "out". Both parts carry an "underruns" key, and the two are
// counted separately.
void cmd_audio_stats(int id, const char *) {
  AudioTraceStats s{};
  audio_trace_get_stats(&s);
  static const char *const kTaps[] = {"spu_out", "cd_in", "host"};
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"taps\":[", id);
  // The index pairs each name with the same slot of the frames, nonsilent, loud and peaks arrays,
  // so kTaps has to keep the tap order.
  for (int t = 0; t < 3; t++)
    debug_text_appendf(r, "%s{\"name\":\"%s\",\"frames\":%llu,\"nonzero\":%llu,\"audible\":%llu,\"peak\":%d,\"rate\":%u}",
                       t ? "," : "", kTaps[t], (unsigned long long)s.frames[t], (unsigned long long)s.nonsilent[t],
                       (unsigned long long)s.loud[t], s.peaks[t], (u32)audio_trace_tap_rate(t));
  debug_text_appendf(r,
                     "],\"pump_calls\":%llu,\"pump_skips\":%llu,\"underruns\":%llu,\"queue_hiwater\":%u,"
                     "\"queue_lowater\":%u,\"mutes\":%llu,\"unmutes\":%llu,\"events_total\":%llu,",
                     (unsigned long long)s.pump_calls, (unsigned long long)s.pump_skips,
                     (unsigned long long)s.underruns, (u32)s.queue_hiwater, (u32)s.queue_lowater,
                     (unsigned long long)s.mute_events, (unsigned long long)s.unmute_events,
                     (unsigned long long)s.event_head);
  // These defaults are what the reply shows when the host supplies no audio_out_stats callback:
  // active 0, all figures zero, and the mode "bridge-pull" because legacy stays 0.
  double fill = 0, target = 0, correction = 0;
  uint64_t underruns = 0, overflows = 0;
  int legacy = 0, rate = 0, active = 0;
  const DebugServerHost &host = debug_host();
  if (host.audio_out_stats)
    active = host.audio_out_stats(&fill, &target, &underruns, &overflows, &correction, &legacy, &rate);
  debug_text_appendf(r,
                     "\"out\":{\"active\":%d,\"mode\":\"%s\",\"host_rate\":%d,\"fill_ms\":%.1f,\"target_ms\":%.1f,"
                     "\"underruns\":%llu,\"overflow_drops\":%llu,\"correction\":%.5f}}",
                     active, legacy ? "legacy-push" : "bridge-pull", rate, fill, target, (unsigned long long)underruns,
                     (unsigned long long)overflows, correction);
  debug_server_send_line(r.c_str());
}

// Sends up to count events from the trace ring, 256 unless the request says otherwise.
void cmd_audio_events(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 256, 1, 8192);
  std::vector<AudioTraceEvent> events;
  std::string r;
  // Reserves both buffers up front so that a failed allocation becomes an error reply. Each event
  // is allotted 192 characters and the frame around them 256, so the largest request, 8192 events,
  // reserves 1,573,120.
  if (!debug_text_reserve(events, (size_t)count) || !debug_text_reserve(r, (size_t)count * 192 + 256))
    return debug_reply_error(id, "alloc");
  // Stays within the capacity reserved above, so it does not allocate again.
  events.resize((size_t)count);
  const u64 total = audio_trace_events_total();
  // n is the number of events actually delivered; the entries of the vector past it are only
  // zero-filled and must not be printed.
  const u32 n = audio_trace_events_get(events.data(), (u32)count);
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%u,\"events\":[", id,
                     (unsigned long long)total, n);
  for (u32 i = 0; i < n; i++) {
    const AudioTraceEvent &e = events[i];
    debug_text_appendf(r, "%s{\"seq\":%llu,\"smp\":%llu,\"frame\":%u,\"kind\":\"%s\",\"a\":\"0x%X\",\"b\":\"0x%X\"}",
                       i ? "," : "", (unsigned long long)e.sequence, (unsigned long long)e.tap0_frames, (u32)e.frame,
                       event_kind(e.type), (u32)e.value, (u32)e.level);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

// Writes one tap's samples to a WAV file and replies with the number of frames written. The
// request is checked in order, path, tap, then path resolution, and the first failure is the only
// reply sent.
void cmd_audio_wav(int id, const char *line) {
  char path[512];
  // This copy only proves that a non-empty path was given; the file name used for writing is the
  // one resolved below.
  if (!debug_json_get_str(line, "path", path, sizeof path) || !path[0]) return debug_reply_error(id, "missing path");
  const int tap = debug_json_get_int(line, "tap", 0);
  if (tap < 0 || tap >= AUDIO_TRACE_TAPS) return debug_reply_error(id, "tap must be 0..3");
  std::string full;
  const char *reason = nullptr;
  if (!debug_files_resolve_key(line, "path", nullptr, &full, &reason)) return debug_reply_error(id, reason);
  const int frames = audio_trace_dump_wav(tap, full.c_str());
  // A negative result means nothing could be written, while 0 frames still counts as success.
  if (frames < 0) return debug_reply_error(id, "no samples to write: the audio trace keeps counters only");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"tap\":%d,\"frames\":%d,\"rate\":%u,\"tap_total\":%llu}", id,
                        tap, frames, (u32)audio_trace_tap_rate(tap), (unsigned long long)audio_trace_tap_total(tap));
}

void cmd_turbo_audio_sink(int id, const char *line) {
  const DebugServerHost &host = debug_host();
  int enabled = 0, active = 0;
  uint64_t discarded = 0;
  // A request without "n" hands -1 to the callback, which then fills in the three values reported.
  // With no callback the reply is still ok, with all of them 0.
  if (host.turbo_audio_sink) host.turbo_audio_sink(debug_json_get_int(line, "n", -1), &enabled, &active, &discarded);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"active\":%d,\"discarded_spu_frames\":%llu}\n", id,
                        enabled, active, (unsigned long long)discarded);
}
