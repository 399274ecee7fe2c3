// Local input staging and the admitted inputs on the pad ports.
#include <cstring>

#include "devices/sio.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_start_trace.h"
#include "netplay/psx_netplay_state.h"

namespace {

// What a spectating host stages instead of its device.
constexpr PsxNetPad k_quiet_pad = PSX_NET_PAD_UNFILLED;
// Stands in for the local sample when nothing is staged, and for a received slot that cannot be
// decoded.
constexpr PsxNetPad k_released = PSX_NET_PAD_NEUTRAL;

// The buttons last put on each pad port, for the edge traces.
uint16_t s_applied[3] = {0xFFFF, 0xFFFF, 0xFFFF};

// Pulls a stick axis within 23 steps of the centre, 105 to 151, to exactly 0x80; 104 and 152 pass
// unchanged. Running it twice changes nothing, so staging, sending and decoding may all apply it.
u8 dead_zone(u8 v) {
  return v >= 105 && v <= 151 ? 0x80 : v;
}

uint32_t current_tick() {
  return g_np.session ? vosk_session_sim_tick(g_np.session) : 0;
}

// The pad port of a seat, -1 without one.
int port_of_seat(int seat) {
  if (g_np_port_map_valid) return seat >= 0 && seat < 4 ? g_np_port_of_slot[seat] : -1;
  // With a spectating host, seat 0 gives -1 and seat 1 plays on port 0.
  return g_np_host_spectates ? seat - 1 : seat;
}

}  // namespace

extern "C" {

void psx_netplay_normalize_pad(PsxNetPad *pad) {
  if (!pad) return;
  pad->present = 1;
  pad->lx = dead_zone(pad->lx);
  pad->ly = dead_zone(pad->ly);
  pad->rx = dead_zone(pad->rx);
  pad->ry = dead_zone(pad->ry);
  // A digital pad carries centred sticks, whatever its device reported.
  if (!pad->analog) pad->lx = pad->ly = pad->rx = pad->ry = 0x80;
}

// Keeps two copies: the live pad follows every call, while the staged pad is fixed by the first
// call of a tick once the session runs. Null drops both but leaves the latch alone.
void psx_netplay_stage_local(const PsxNetPad *in) {
  if (!in) {
    g_np.staged_valid = g_np.live_valid = 0;
    return;
  }
  PsxNetPad pad = g_np.host_spectates ? k_quiet_pad : *in;
  psx_netplay_normalize_pad(&pad);
  g_np.live_pad = pad;
  g_np.live_valid = 1;
  // Before the session runs there is no tick to latch to, so each call replaces the staged pad.
  if (!g_np.session || !vosk_session_is_running(g_np.session)) {
    g_np.staged_pad = pad;
    g_np.staged_valid = 1;
    return;
  }
  const uint32_t tick = current_tick();
  // A second sample in the same tick would change an input the session may already have taken.
  if (g_np.latched && g_np.latched_tick == tick) return;  // this tick's sample has gone out
  const uint16_t before = g_np.staged_valid ? g_np.staged_pad.buttons : 0xFFFF;
  if (before != pad.buttons) np_pad_log_edge("stage", g_np.local_slot, tick, before, pad.buttons);
  g_np.staged_pad = pad;
  g_np.staged_valid = 1;
  g_np.latched = 1;
  g_np.latched_tick = tick;
}

int psx_netplay_needs_local_sample(void) {
  if (!g_np.started || !g_np.session) return 0;
  // A session not yet running asks for samples continually, as nothing is latched then.
  if (!vosk_session_is_running(g_np.session)) return 1;
  return !(g_np.latched && g_np.latched_tick == current_tick());
}

int psx_netplay_capture_due(void) {
  if (psx_netplay_needs_local_sample()) return 1;
  return g_np.started && g_np.session && psx_netplay_rb_tip_holding() && !psx_start_bisect_no_tiphold_capture();
}

int psx_netplay_live_pad_buttons(uint16_t *out) {
  if (!out) return 0;
  *out = g_np.live_valid ? g_np.live_pad.buttons : 0xFFFF;
  return g_np.live_valid ? 1 : 0;
}

// Packs the staged pad into the eight bytes that decode_pad reads back, low button byte first:
// buttons 0xBFFF travel as FF, BF.
void host_sample_local(uint32_t tick, VoskInputSlot *out, void *) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  PsxNetPad pad = g_np.staged_valid ? g_np.staged_pad : k_released;
  psx_netplay_normalize_pad(&pad);
  out->tick = tick;
  out->length = 8;
  out->payload[0] = u8(pad.buttons & 0xFF);
  out->payload[1] = u8(pad.buttons >> 8);
  out->payload[2] = pad.lx;
  out->payload[3] = pad.ly;
  out->payload[4] = pad.rx;
  out->payload[5] = pad.ry;
  out->payload[6] = pad.analog;
  out->payload[7] = 1;
  out->valid = 1;
}

void decode_pad(const VoskInputSlot *slot, PsxNetPad *pad) {
  *pad = k_released;
  // The pad is already released here, so a missing, invalid or short slot leaves no stale buttons.
  if (!slot || !slot->valid || slot->length < 8) return;
  pad->buttons = u16(slot->payload[0] | (slot->payload[1] << 8));
  pad->analog = slot->payload[6] ? 1 : 0;
  // The dead zone runs again on receipt, so the values played do not depend on the sender having
  // applied it.
  pad->lx = dead_zone(slot->payload[2]);
  pad->ly = dead_zone(slot->payload[3]);
  pad->rx = dead_zone(slot->payload[4]);
  pad->ry = dead_zone(slot->payload[5]);
  if (!pad->analog) pad->lx = pad->ly = pad->rx = pad->ry = 0x80;
  pad->present = 1;
}

void apply_pad_slot(int seat, const PsxNetPad *pad) {
  const int port = port_of_seat(seat);
  // A spectator's -1 ends here, and the upper bound keeps the index inside s_applied.
  if (port < 0 || port > 2 || !pad) return;
  const uint32_t sim = current_tick();
  if (s_applied[port] != pad->buttons) np_pad_log_edge("sio", seat, sim, s_applied[port], pad->buttons);
  s_applied[port] = pad->buttons;
  psx_start_consumer_note(port, sim, pad->buttons);
  const bool tap = sio_pad_on_multitap(port) != 0;
  const bool tap_analog = sio_get_multitap_analog() != 0;
  sio_set_pad_connected(port, 1);
  sio_set_pad_config_capable(port, tap ? tap_analog : 1);
  sio_set_pad_state_slot(port, pad->buttons);
  // On a multitap without analog support the buttons still go through, but the sticks are centred
  // and pad type 0 is requested, whatever the slot says.
  if (tap && !tap_analog) {
    sio_set_pad_sticks(port, 0x80, 0x80, 0x80, 0x80);
    sio_request_pad_type(port, 0);
    return;
  }
  sio_set_pad_sticks(port, pad->lx, pad->ly, pad->rx, pad->ry);
  sio_request_pad_type(port, pad->analog);
}

void force_session_pads_connected(int n) {
  int pads = 2;
  if (n >= 1) {
    if (g_np_port_map_valid) {
      int highest = -1;
      for (int s = 0; s < n && s < 4; ++s)
        if (g_np_port_of_slot[s] > highest) highest = g_np_port_of_slot[s];
      pads = highest >= 2 ? 3 : 2;
    } else {
      // Three seats with a spectating host fill only ports 0 and 1, so the third pad needs a
      // fourth seat.
      pads = n > (g_np_host_spectates ? 3 : 2) ? 3 : 2;
    }
  }
  sio_set_multitap(pads == 3);
  const bool tap_analog = sio_get_multitap_analog() != 0;
  for (int p = 0; p < pads; ++p) {
    // These ports are left to apply_pad_slot, which connects them with the matching config
    // capability.
    if (sio_pad_on_multitap(p) && !tap_analog) continue;
    sio_set_pad_connected(p, 1);
    sio_set_pad_config_capable(p, 1);
  }
}

void host_publish(uint32_t, const VoskInputSlot *row, uint32_t count, void *) {
  if (!row || count < 1) return;
  int n = g_np.slot_count < int(count) ? g_np.slot_count : int(count);
  // Both ways of mapping a seat to a port are limited to seats 0 to 3.
  if (n > 4) n = 4;
  force_session_pads_connected(n);
  for (int seat = 0; seat < n; ++seat) {
    PsxNetPad pad;
    decode_pad(&row[seat], &pad);
    apply_pad_slot(seat, &pad);
  }
}

void psx_netplay_release_pads(void) {
  const int n = g_np_slot_count < 2 ? 2 : g_np_slot_count > 3 ? 3 : g_np_slot_count;
  sio_netplay_canonicalize_session_pads(n);
}

void np_input_cold_reset(void) {
  // Without this, a restarted tick count could meet the old latched tick and have its first sample
  // refused.
  g_np.latched = 0;
  g_np.latched_tick = 0;
}

}  // extern "C"
