// The sound chip: globals, voices, sound RAM and the voice event ring.
#include <string>
#include <vector>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "devices/spu.h"
#include "devices/spu_diag.h"

namespace {

void alloc_error(int id) {
  debug_reply_error(id, "alloc");
}

// These words are part of the reply format, and a kind without a case prints as a question mark.
// The two loop events appear as END_STOP and END_LOOP.
const char *event_kind(u8 kind) {
  switch (kind) {
    case SPU_EVENT_KEY_ON: return "KEYON";
    case SPU_EVENT_KEY_OFF: return "KEYOFF";
    case SPU_EVENT_LOOP_STOP: return "END_STOP";
    case SPU_EVENT_LOOP_REPEAT: return "END_LOOP";
    case SPU_EVENT_IRQ: return "IRQ";
    default: return "?";
  }
}

}  // namespace

void cmd_spu_status(int id, const char *) {
  // Two separate snapshots feed one reply: d supplies volumes, frame counts and peaks, g the
  // register masks, interrupt, reverb, noise and sweep state.
  SpuDebugInfo d{};
  SpuGlobalState g{};
  spu_debug_info(&d);
  spu_get_global_state(&g);
  // Several 64-bit fields of g carry two values, the first in the low half and the second in the
  // high half. A pmon_non of 0x0000000300000001 prints pmon 0x000001 and non 0x000003. eon_endx
  // splits the same way, and irq_rev_base holds the interrupt address low and the reverb base
  // high.
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"ctrl\":\"0x%04X\",\"active_mask\":\"0x%06X\",\"main_l\":%d,\"main_r\":%d,\"cd_l\":%d,"
      "\"cd_r\":%d,\"key_on_count\":%u,\"render_frames\":%llu,\"nonzero_frames\":%llu,\"last_peak\":%d,\"peak\":%d,"
      "\"cd_frames\":%u,\"cd_push_frames\":%llu,\"cd_overflow_frames\":%llu,\"cd_underflow_frames\":%llu,"
      "\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\",\"endx\":\"0x%06X\",\"irq_flag\":%u,"
      "\"irq_addr\":\"0x%05X\",\"reverb_on\":%u,\"reverb_mbase\":\"0x%05X\",\"reverb_cur\":\"0x%05X\","
      "\"capture_pos\":\"0x%03X\",\"noise_lfsr\":\"0x%04X\",\"sweep_l_mask\":\"0x%06X\",\"sweep_r_mask\":\"0x%06X\","
      "\"sweep_main\":%u}",
      id, (u32)d.spucnt & 0xFFFFu, (u32)d.active_mask, d.main_vol_left, d.main_vol_right, d.cd_vol_left,
      d.cd_vol_right, (u32)d.key_on_count, (unsigned long long)d.render_frames, (unsigned long long)d.nonzero_frames,
      d.last_peak, d.peak, (u32)d.cd_fill, (unsigned long long)d.cd_pushed, (unsigned long long)d.cd_overflowed,
      (unsigned long long)d.cd_underflowed, (u32)g.pmon_non, (u32)(g.pmon_non >> 32), (u32)g.eon_endx,
      (u32)(g.eon_endx >> 32), g.irq_flag, (u32)g.irq_rev_base, g.reverb_writes, (u32)(g.irq_rev_base >> 32),
      g.rev_cur, g.capture_pos, g.noise_lfsr, g.sweep_left_mask, g.sweep_right_mask, g.main_sweep_bits);
}

void cmd_spu_voices(int id, const char *) {
  std::string r;
  // Reserved before anything is sent, so a failure can still be answered with an error instead of
  // half a reply.
  if (!debug_text_reserve(r, 16384)) return alloc_error(id);
  SpuGlobalState g{};
  spu_get_global_state(&g);
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"ctrl\":\"0x%04X\",\"main_l\":\"0x%04X\",\"main_r\":\"0x%04X\","
                     "\"kon\":\"0x%06X\",\"koff\":\"0x%06X\",\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\","
                     "\"endx\":\"0x%06X\",\"active_mask\":\"0x%06X\",\"voices\":[",
                     id, g.spucnt, g.main_vol_left, g.main_vol_right, (u32)g.kon_koff, (u32)(g.kon_koff >> 32),
                     (u32)g.pmon_non, (u32)(g.pmon_non >> 32), (u32)g.eon_endx, (u32)(g.eon_endx >> 32),
                     g.active_mask);
  for (int v = 0; v < SPU_VOICES; v++) {
    // Cleared for each voice, so no value from the previous voice can carry over.
    SpuVoiceState s{};
    spu_get_voice_state(v, &s);
    // The start and loop registers count in units of 8 bytes, so 0x0200 prints as 0x01000;
    // cur_addr and repeat_addr are printed as they stand. position_flags keeps the flags in its
    // low 8 bits and the sample index above them: 0x1B04 gives flags 0x04 and sample_idx 27.
    debug_text_appendf(r,
                       "%s{\"v\":%d,\"active\":%d,\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\",\"pitch\":\"0x%04X\","
                       "\"start\":\"0x%05X\",\"loop\":\"0x%05X\",\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\","
                       "\"cur_addr\":\"0x%05X\",\"repeat_addr\":\"0x%05X\",\"flags\":\"0x%02X\",\"sample_idx\":%d,"
                       "\"phase\":\"0x%04X\",\"env\":\"0x%04X\",\"env_phase\":%d,\"vol_cur_l\":%d,\"vol_cur_r\":%d}",
                       v ? "," : "", v, s.active, s.vol_left, s.vol_right, s.pitch, (u32)s.start_addr * 8u,
                       (u32)s.repeat_reg * 8u, s.adsr_lo, s.adsr_hi, s.current_addr, s.repeat_addr,
                       s.position_flags & 0xFFu, s.position_flags >> 8, s.pitch_counter, s.env_level, s.env_phase,
                       s.live_left, s.live_right);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_spu_ram(int id, const char *line) {
  const u32 addr = (u32)debug_json_get_int(line, "addr", 0);
  const int len = debug_json_get_clamped(line, "len", 16, 1, 4096);
  std::vector<u8> bytes;
  std::string r;
  // The reserve is the step that reports failure. The resize after it stays within that capacity
  // and needs no further allocation.
  if (!debug_text_reserve(bytes, (size_t)len)) return alloc_error(id);
  bytes.resize((size_t)len);
  // Two hex digits per byte, plus 128 characters for the keys around them: 16 bytes reserve 160.
  if (!debug_text_reserve(r, (size_t)len * 2 + 128)) return alloc_error(id);
  // The reply uses the count returned by the peek, not the length asked for, both for len and for
  // the number of hex pairs.
  const u32 n = spu_ram_peek(addr, bytes.data(), (u32)len);
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%05X\",\"len\":%u,\"hex\":\"", id, addr, n);
  for (u32 i = 0; i < n; i++) debug_text_appendf(r, "%02X", bytes[i]);
  r += "\"}";
  debug_server_send_line(r.c_str());
}

void cmd_spu_events(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 256, 1, 4096);
  std::vector<SpuEvent> events;
  std::string r;
  if (!debug_text_reserve(events, (size_t)count)) return alloc_error(id);
  events.resize((size_t)count);
  const u32 n = spu_event_get(events.data(), (u32)count);
  // Allows 256 characters per event and one more share for the header and the end, so 3 events
  // reserve 1024. It comes after the fetch because n may be below count.
  if (!debug_text_reserve(r, ((size_t)n + 1) * 256)) return alloc_error(id);
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%u,\"events\":[", id,
                     (unsigned long long)spu_event_total(), n);
  for (u32 i = 0; i < n; i++) {
    const SpuEvent &e = events[i];
    // Voice 0xFF stands for no particular voice and prints as -1. The adsr word splits into its
    // low and high 16 bits.
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"v\":%d,\"pitch\":\"0x%04X\",\"addr\":\"0x%05X\","
                       "\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\",\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\"}",
                       i ? "," : "", (unsigned long long)e.sequence, e.frame, event_kind(e.kind),
                       e.voice == 0xFF ? -1 : (int)e.voice, e.pitch_reg, e.value, e.adsr & 0xFFFFu, e.adsr >> 16,
                       e.vol_left_reg, e.vol_right_reg);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_spu_events_reset(int id, const char *) {
  // The reset comes before the reply, so a client that has read the answer knows the call has been
  // made.
  spu_event_reset();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true}\n", id);
}
