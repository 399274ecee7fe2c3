// Calls: the execution core's function trace (dispatches of armed targets),
// the function entry and exit view with its filter, the call-focus view and
// the stack and call-entry profiles. Nothing reports function entries,
// exits or call-focus snapshots to this server, so those views list nothing.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstdio>
#include <string>

#include "config/host_options.h"
#include "core/fntrace.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server_internal.h"
#include "debug/debug_text.h"
#include "debug/debug_traces.h"
#include "util/psx_log.h"

namespace {

// These two sizes are only reported, as capacities in cmd_fn_stats and cmd_call_focus_stats. No
// buffer here is allocated from them.
constexpr u64 kFnRing = 262144, kCallFocusRing = 1048576;
// Reserved in full before cmd_fntrace_dump writes its first byte, and also the ceiling at which it
// stops adding records.
constexpr size_t kFnTraceReply = 4194304;

// The default is the whole address range with the filter off. The commands here only store and
// report these values.
struct FnFilter {
  u32 lo = 0, hi = 0xFFFFFFFFu;
  int active = 0;
};
FnFilter s_filter;

// On a failed lookup the fallback is returned rather than v, so whatever the parser may have left
// in v does not matter.
u32 hex_or(const char *line, const char *key, u32 fallback) {
  u32 v = fallback;
  return debug_json_get_hex(line, key, &v) ? v : fallback;
}

u64 u64_or(const char *line, const char *key, u64 fallback) {
  u64 v = fallback;
  return debug_json_get_u64(line, key, &v) ? v : fallback;
}

/* The entry and exit views: the requested window over an empty ring. */
void empty_fn_dump(int id, const char *line) {
  // With both ends of the ring at 0, seq_hi always comes out as 0 whatever was asked. A seq_lo is
  // echoed as given, so a request for 5 to 9 answers seq_lo 5 and seq_hi 0.
  const u64 total = 0, oldest = 0;
  u64 lo = u64_or(line, "seq_lo", 0), hi = u64_or(line, "seq_hi", total);
  lo = lo < oldest ? oldest : lo;
  hi = hi > total ? total : hi;
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,"
      "\"entries\":[],\"emitted\":0}",
      id, (unsigned long long)total, (unsigned long long)oldest, (unsigned long long)lo, (unsigned long long)hi);
}

/* "LOW SEP HIGH": two unsigned numbers (any base) around one of ":;,-",
   blanks allowed around it; true when both parse and LOW < HIGH. */
bool parse_window(const char *text, u32 *lo, u32 *hi) {
  char *end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse good text. The second conversion needs no reset because a nonzero errno
  // returns first.
  errno = 0;
  const unsigned long long a = strtoull(text, &end, 0);
  // strtoull accepts a minus sign and negates the value, so the sign has to be looked for in the
  // text itself. Base 0 reads "0x10" as 16 and "010" as 8.
  if (end == text || errno || a > 0xFFFFFFFFull || text[strspn(text, " \t")] == '-') return false;
  const char *p = end + strspn(end, " \t");
  // The test for the end of the text must come first, because strchr also finds the terminating
  // zero of its set and would take it for a separator.
  if (!*p || !strchr(":;,-", *p)) return false;
  p++;
  p += strspn(p, " \t");
  // The dash may be the separator, so "0x10-0x20" gives 16 and 32, but a second dash would be a
  // sign and "0x10--0x20" is refused.
  if (*p == '-' || !*p) return false;
  const unsigned long long b = strtoull(p, &end, 0);
  // Only blanks may follow the second number. The outputs are written after this last check, so
  // refused text leaves the caller's values as they were.
  if (errno || b > 0xFFFFFFFFull || end[strspn(end, " \t")] != 0 || a >= b) return false;
  *lo = (u32)a;
  *hi = (u32)b;
  return true;
}

}  // namespace

void debug_call_traces_arm_from_options() {
  const PsxHostOptions *o = psx_host_options();
  if (o->fntrace_arm[0]) {
    const int armed = fntrace_arm_from_text(o->fntrace_arm);
    std::printf("morvathen: fntrace armed from boot (%d targets)\n", armed);
  }
  // Reset first, so an empty or refused option leaves the full range with the filter off.
  s_filter = FnFilter{};
  if (!o->fn_filter[0]) return;
  // The fields can be passed directly because parse_window writes them only on success.
  if (parse_window(o->fn_filter, &s_filter.lo, &s_filter.hi))
    s_filter.active = 1;
  else
    psx_log(PSX_LOG_ERROR, "morvathen: PSX_FN_FILTER refused (want LOW:HIGH with LOW < HIGH); no filter\n");
}

void cmd_fntrace_arm(int id, const char *line) {
  u32 target = 0;
  if (!debug_json_get_hex(line, "target", &target)) return debug_reply_error(id, "missing target");
  fntrace_arm(target);
  // A target of 0 is still passed to fntrace_arm, but it gets the plain reply without a target or
  // an armed count.
  if (target == 0) return debug_reply_ok(id);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"target\":\"0x%08X\",\"armed\":%u}", id, target,
                        (unsigned)fntrace_arm_count());
}

void cmd_fntrace_arm_clear(int id, const char *) {
  fntrace_arm_clear();
  debug_reply_ok(id);
}

void cmd_fntrace_armed(int id, const char *) {
  std::string r;
  const int n = fntrace_arm_count();
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"count\":%u,\"targets\":[", id, (unsigned)n);
  for (int i = 0; i < n; i++) debug_text_appendf(r, "%s\"0x%08X\"", i ? "," : "", fntrace_arm_get(i));
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_fntrace_clear(int id, const char *) {
  fntrace_clear();
  debug_reply_ok(id);
}

void cmd_fntrace_dump(int id, const char *line) {
  // The address range is half open: target_lo is included and target_hi is not.
  const u32 target_lo = hex_or(line, "target_lo", 0), target_hi = hex_or(line, "target_hi", 0xFFFFFFFFu);
  const int count = debug_json_get_clamped(line, "count", 256, 1, (int)PSX_FNTRACE_RING);
  u64 seq_lo = 0, seq_hi = 0;
  const bool has_lo = debug_json_get_u64(line, "seq_lo", &seq_lo), has_hi = debug_json_get_u64(line, "seq_hi", &seq_hi);
  // Without a ring the total is taken as 0. Neither loop below then takes a step, so the null ring
  // is never indexed.
  const u64 total = g_fntrace.ring ? g_fntrace.seq : 0, oldest = debug_ring_oldest(total, PSX_FNTRACE_RING);
  // Either bound alone selects the window form; the missing one is filled in below.
  const bool window = has_lo || has_hi;
  if (window) {
    // seq_hi is exclusive, and it is settled first because seq_lo is then held to it. With total
    // 100 and oldest 0, seq_lo 90 alone lists 90 to 99, and a seq_hi of 0 or 500 becomes 100.
    seq_hi = seq_hi >= 1 && seq_hi <= total ? seq_hi : total;
    seq_lo = seq_lo < oldest ? oldest : seq_lo > seq_hi ? seq_hi : seq_lo;
  }
  std::string r;
  if (!debug_text_reserve(r, kFnTraceReply)) return debug_reply_error(id, "oom");
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,"
                     "\"target_lo\":\"0x%08X\",\"target_hi\":\"0x%08X\",\"armed\":%u,\"entries\":[",
                     id, (unsigned long long)total, (unsigned long long)(total - oldest),
                     (unsigned long long)(window ? seq_lo : 0), (unsigned long long)(window ? seq_hi : 0), target_lo,
                     target_hi, (unsigned)fntrace_arm_count());
  int emitted = 0;
  // Records outside the address range return before emitted is raised, so count limits matches and
  // not records looked at. A record takes under 200 bytes even with its numbers at full width, so
  // the 256 bytes kept free also hold the closing text. Once that margin is reached nothing more
  // is added, and emitted still gives the true number.
  auto emit = [&](u64 seq) {
    const PsxFnTraceRecord &e = g_fntrace.ring[seq % PSX_FNTRACE_RING];
    if (e.target < target_lo || e.target >= target_hi || r.size() > kFnTraceReply - 256) return;
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                       "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"s3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u}",
                       emitted++ ? "," : "", (unsigned long long)seq, e.target, e.ra, e.a0, e.a1, e.a2, e.a3, e.s3,
                       e.sp, e.frame);
  };
  // A window is listed oldest first; without one the newest come first. The downward loop keeps s
  // one above the record it emits, so the unsigned counter never has to pass below zero.
  if (window)
    for (u64 s = seq_lo; s < seq_hi && emitted < count; s++) emit(s);
  else
    for (u64 s = total; s > oldest && emitted < count; s--) emit(s - 1);
  debug_text_appendf(r, "],\"emitted\":%d}\n", emitted);
  debug_server_send_line(r.c_str());
}

// Only the filter fields are live here; the totals are constants, as no entry or exit is recorded.
void cmd_fn_stats(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"entry_total\":0,\"exit_total\":0,\"stack_top\":0,"
      "\"unmatched_returns\":0,\"stack_overflows\":0,\"tail_calls\":0,\"entry_capacity\":%llu,"
      "\"exit_capacity\":%llu,\"filter_lo\":\"0x%08X\",\"filter_hi\":\"0x%08X\",\"active\":%d,"
      "\"direct_seen\":0,\"direct_no_cpu\":0,\"direct_filtered\":0}\n",
      id, (unsigned long long)kFnRing, (unsigned long long)kFnRing, s_filter.lo, s_filter.hi, s_filter.active);
}

void cmd_fn_filter(int id, const char *line) {
  // A bound that is not sent keeps its present value, so sending only hi moves the upper end
  // alone. The filter is switched on even when neither is sent.
  s_filter.lo = hex_or(line, "lo", s_filter.lo);
  s_filter.hi = hex_or(line, "hi", s_filter.hi);
  s_filter.active = 1;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"active\":%d}\n", id, s_filter.lo,
                        s_filter.hi, s_filter.active);
}

void cmd_fn_disable(int id, const char *) {
  // The bounds are kept, so a later cmd_fn_filter without keys brings the same range back.
  s_filter.active = 0;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":0}\n", id);
}

void cmd_fn_clear(int id, const char *) {
  debug_reply_ok(id);
}

void cmd_fn_entry_dump(int id, const char *line) {
  empty_fn_dump(id, line);
}

void cmd_fn_exit_dump(int id, const char *line) {
  empty_fn_dump(id, line);
}

void cmd_fn_entry_tail(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"entries\":[],\"emitted\":0}", id);
}

void cmd_call_focus_dump(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"oldest\":0,\"seq_lo\":0,\"seq_hi\":0,"
      "\"entries\":[],\"emitted\":0}",
      id);
}

void cmd_call_focus_stats(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"capacity\":%llu,\"oldest_seq\":0,\"newest_seq\":0}", id,
                        (unsigned long long)kCallFocusRing);
}

void cmd_call_focus_reset(int id, const char *) {
  debug_reply_ok(id);
}

void cmd_stack_profile(int id, const char *) {
  // Static, so the 24 KB stay off the stack. The buffer is shared by all calls and overwritten by
  // the next one.
  static char text[24576];
  const DebugServerHost &host = debug_host();
  // The host hook is optional. A missing hook and a hook that writes nothing both give 0 and the
  // same error.
  const size_t n = host.stack_profile_json ? host.stack_profile_json(text, sizeof text) : 0;
  if (n == 0) return debug_reply_error(id, "no stack profile");
  // The precision limits the copy to n bytes, so the text need not end in a zero. It goes in
  // unquoted and unescaped, so the hook must write a complete JSON value.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"sp\":%.*s}", id, (int)n, text);
}

// A fixed reply that keeps the shape of a profile, with an empty frame list; no state is read.
void cmd_ce_profile(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"ce\":{\"cur_frame\":4294967295,\"cur_entries\":0,\"cur_max_kb\":0,"
      "\"trip\":{\"frame\":0,\"kb\":0,\"base\":\"0x0\",\"dealloc\":\"0x0\",\"sp\":\"0x0\"},"
      "\"frames\":[]}}",
      id);
}
