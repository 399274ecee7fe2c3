// The parity and device trace commands, and the hooks that feed the traces
// and the event ring.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "debug/debug_dispatch.h"
#include "debug/debug_frame_record.h"
#include "debug/debug_freeze.h"
#include "debug/debug_freeze_dump.h"
#include "debug/debug_handlers.h"
#include "debug/debug_mmio_trace.h"
#include "debug/debug_probe.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "debug/debug_traces.h"
#include "debug/debug_write_trace.h"
#include "debug/device_trace.h"
#include "debug/parity_trace.h"
#include "overlays/event_ring.h"

namespace {

// A line within the three timers has its detail replaced by the channel number, so DEVICE_TIMER0 +
// 1 is noted with detail 1 whatever the caller passed. Other lines keep their detail.
void device_irq(u32 line, u32 detail) {
  if (!device_trace_is_armed()) return;
  device_trace_note(line, line >= DEVICE_TIMER0 && line <= DEVICE_TIMER2 ? line - DEVICE_TIMER0 : detail);
}

// This and event_record_aux exist to fit the hook's signature: the hook hands over an unsigned
// kind, while the ring is called with an int.
void event_record(u32 kind, u32 code) {
  event_ring_record((int)kind, code);
}

void event_record_aux(u32 kind, u32 code, u32 aux) {
  event_ring_record_aux((int)kind, code, aux);
}

// Appends ,"key":[...] with PARITY_TRACE_WATCH hex strings. The leading comma means the object
// must already have a member, and the key is copied without escaping.
void hex_array(std::string &out, const char *key, const u32 *v) {
  char t[16];
  out += ",\"";
  out += key;
  out += "\":[";
  for (int i = 0; i < PARITY_TRACE_WATCH; i++) {
    snprintf(t, sizeof t, "%s\"0x%08X\"", i ? "," : "", v[i]);
    out += t;
  }
  out += "]";
}

// Tells whether two neighbouring records collapse into one in a transitions dump. Only dispatches
// do, and only epc, state and the watched words count; frame, cycle, pc, ra, sp and target may
// differ within a run.
bool same_run(const ParityTraceRecord &a, const ParityTraceRecord &b) {
  if (a.kind != PARITY_DISPATCH || b.kind != a.kind || a.epc != b.epc || a.state != b.state) return false;
  for (int i = 0; i < PARITY_TRACE_WATCH; i++)
    if (a.w[i] != b.w[i]) return false;
  return true;
}

}  // namespace

// Sets just the hooks listed here and leaves the other fields of the table as the caller had them.
// Three entries are the local adapters above; the rest point straight at the trace modules.
void debug_traces_fill_hooks(PsxDebugHooks *hooks) {
  hooks->unknown_dispatch = debug_unknown_dispatch_record;
  hooks->parity_trace_armed = parity_trace_is_armed;
  hooks->parity_trace_record = parity_trace_record;
  hooks->device_irq = device_irq;
  hooks->freeze_dump = debug_freeze_dump;
  hooks->store_trace = debug_write_trace_store;
  hooks->ram_read_watch = debug_frame_record_ram_read;
  hooks->mmio_trace = debug_mmio_trace_access;
  hooks->dispatch_probe = debug_probe_dispatch;
  hooks->event_record = event_record;
  hooks->event_record_aux = event_record_aux;
}

void debug_traces_server_started() {
  phase_sampler_start();
}

void debug_traces_server_stopped() {
  phase_sampler_stop();
}

void cmd_parity_ctl(int id, const char *line) {
  // The reset comes before arming, so one request can do both. An arm value other than 0 or 1 is
  // ignored, and the reply then shows the state as it stands.
  if (debug_json_get_int(line, "reset", 0)) parity_trace_reset();
  const int arm = debug_json_get_int(line, "arm", -1);
  if ((arm == 0 || arm == 1) && !parity_trace_arm(arm)) return debug_reply_error(id, "oom");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"frozen\":%d,\"total\":%llu}", id,
                        parity_trace_is_armed(), parity_trace_is_frozen(), (unsigned long long)parity_trace_total());
}

void cmd_parity_dump(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", (int)PARITY_TRACE_RING, 1, (int)PARITY_TRACE_RING);
  const bool transitions = debug_json_get_int(line, "transitions", 0) != 0;
  std::vector<ParityTraceRecord> recs;
  // Reserving first turns a failed allocation into an error reply. The resize after it stays
  // within that room and creates the records, so that parity_trace_get has real elements to write
  // to.
  if (!debug_text_reserve(recs, (size_t)count)) return debug_reply_error(id, "oom");
  recs.resize((size_t)count);
  const u32 n = parity_trace_get(recs.data(), (u32)count);
  // From here the reply goes out in pieces: this head, one object for each entry, then the tail.
  // Failures that need an error reply have to be dealt with before this point, since the object is
  // already open.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"armed\":%d,\"frozen\":%d,\"count\":%u,\"entries\":[",
                        id, (unsigned long long)parity_trace_total(), parity_trace_is_armed(), parity_trace_is_frozen(),
                        n);
  u32 emitted = 0;
  int truncated = 0;
  for (u32 i = 0; i < n; i++) {
    u32 reps = 1;
    // Moves i to the last record of a run, so that one is printed, with the run's length in reps.
    // Records A A A B B give two entries: the third with reps 3 and the fifth with reps 2. Without
    // transitions reps stays 1.
    while (transitions && i + 1 < n && same_run(recs[i], recs[i + 1])) {
      i++;
      reps++;
    }
    const ParityTraceRecord &r = recs[i];
    char head[400];
    // The text ends without a closing brace; the arrays appended below belong to the same object.
    snprintf(head, sizeof head,
             "%s{\"seq\":%llu,\"frame\":%u,\"cycle\":%llu,\"reps\":%u,\"kind\":\"%s\",\"cur_tcb\":\"0x%08X\","
             "\"pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"epc\":\"0x%08X\",\"state\":\"0x%08X\","
             "\"target\":\"0x%08X\"",
             emitted ? "," : "", (unsigned long long)r.seq, r.frame, (unsigned long long)r.cycle, reps,
             parity_kind_str(r.kind), r.cur_tcb, r.pc, r.ra, r.sp, r.epc, r.state, r.target);
    std::string e = head;
    hex_array(e, "w", r.w);
    hex_array(e, "wwpc", r.wwpc);
    e += ",\"wwcy\":[";
    for (int k = 0; k < PARITY_TRACE_WATCH; k++) e += (k ? "," : "") + std::to_string(r.wwcy[k]);
    e += "],\"wwf\":[";
    for (int k = 0; k < PARITY_TRACE_WATCH; k++) e += (k ? "," : "") + std::to_string(r.wwf[k]);
    e += "]";
    hex_array(e, "wwt", r.wwt);
    e += "}";
    // The finished entry is measured before it is sent, so a full reply is cut between entries and
    // the tail still closes valid JSON. count tells how many records were fetched, emitted how
    // many were printed.
    if (!debug_reply_room(e.size() + 1)) {
      truncated = 1;
      break;
    }
    debug_server_send_line(e.c_str());
    emitted++;
  }
  debug_server_send_fmt("],\"emitted\":%u,\"truncated\":%d}", emitted, truncated);
}

void cmd_devtrace_ctl(int id, const char *line) {
  if (debug_json_get_int(line, "reset", 0)) device_trace_reset();
  const int arm = debug_json_get_int(line, "arm", -1);
  if ((arm == 0 || arm == 1) && !device_trace_arm(arm)) return debug_reply_error(id, "oom");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"total\":%llu}", id, device_trace_is_armed(),
                        (unsigned long long)device_trace_total());
}

void cmd_devtrace_dump(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 65536, 1, (int)DEVICE_TRACE_RING);
  // The bounds come as strings because a cycle number can exceed an int. Base 0 accepts decimal
  // and 0x forms. Text that is no number parses as 0, which as cyc_hi lets nothing through.
  uint64_t lo = 0, hi = ~0ull;
  char text[40];
  if (debug_json_get_str(line, "cyc_lo", text, sizeof text)) lo = strtoull(text, nullptr, 0);
  if (debug_json_get_str(line, "cyc_hi", text, sizeof text)) hi = strtoull(text, nullptr, 0);
  const int src = debug_json_get_int(line, "src", -1);
  std::vector<DeviceTraceRecord> recs;
  if (!debug_text_reserve(recs, (size_t)count)) return debug_reply_error(id, "oom");
  recs.resize((size_t)count);
  // The filters run on what was fetched, so count limits the records examined, not those listed.
  // With count 100 and three matches, the reply says count 100 and emitted 3.
  const u32 n = device_trace_get(recs.data(), (u32)count);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"armed\":%d,\"count\":%u,\"events\":[", id,
                        (unsigned long long)device_trace_total(), device_trace_is_armed(), n);
  u32 emitted = 0;
  int truncated = 0;
  for (u32 i = 0; i < n; i++) {
    const DeviceTraceRecord &r = recs[i];
    // The cycle range is half open: with 1000 and 2000, cycle 1000 is listed and 2000 is not. A
    // negative src means every source.
    if (r.cycle < lo || r.cycle >= hi || (src >= 0 && r.src != (u32)src)) continue;
    if (!debug_reply_room(160)) {
      truncated = 1;
      break;
    }
    debug_server_send_fmt("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"srcn\":%u,\"src\":\"%s\",\"detail\":%u}",
                          emitted ? "," : "", (unsigned long long)r.seq, (unsigned long long)r.cycle, r.frame, r.src,
                          device_source_str(r.src), r.detail);
    emitted++;
  }
  debug_server_send_fmt("],\"emitted\":%u,\"truncated\":%d}", emitted, truncated);
}
