// Controller pads on SIO0: digital (0x41), analog (0x73) and configuration
// mode (0xF3), the configuration commands and the rumble motor map.
#include <cstring>
#include <initializer_list>

#include "devices/sio.h"
#include "devices/sio_bus.h"

namespace {

constexpr int kSlots = 3;

struct PadSlots {
  u8 connected; /* bit n = slot n */
  // Active low: a 0 bit is a pressed button, so 0xFFFF means none.
  u16 buttons[kSlots];
  u8 stick[kSlots][4]; /* left X, left Y, right X, right Y */
  u8 analog[kSlots];
  u8 in_config[kSlots];
  u8 supports_config[kSlots];
  // A request waits here until pad_process_byte next handles a byte while idle.
  s8 type_req[kSlots]; /* -1 none, 0 digital, 1 analog */
  // Set and cleared by the host through command 0x44. While set, it holds back type_req, but
  // sio_set_pad_analog still takes effect.
  u8 mode_locked[kSlots];
  // One entry for each of the six data bytes of a poll: 0x00 routes that byte to the small motor,
  // 0x01 to the large one, and other values such as the initial 0xFF to neither.
  u8 motor_map[kSlots][6];
  u8 rumble_small[kSlots], rumble_large[kSlots];
};

struct PadProtocol {
  s32 state; /* 0 idle, 1 waiting for the command, 2 sending the reply */
  s32 active_slot;
  u8 cmd;
  u8 response[8];
  u8 response_len, response_idx;
};

PadSlots pads;
PadProtocol proto;
int g_pad_legacy_cfg;
int sio_multitap_analog_hack;

bool valid(int slot) { return slot >= 0 && slot < kSlots; }
bool connected(int slot) { return valid(slot) && (pads.connected >> slot & 1); }

// Holds at most the 8 bytes of proto.response. It leaves response_idx alone; the caller sets that.
void set_response(std::initializer_list<u8> bytes) {
  proto.response_len = 0;
  for (u8 b : bytes) proto.response[proto.response_len++] = b;
}

void reset_slot(int s, bool plugged) {
  if (plugged) pads.connected |= u8(1 << s);
  else pads.connected &= u8(~(1 << s));
  pads.buttons[s] = 0xFFFF;
  std::memset(pads.stick[s], 0x80, 4);
  pads.analog[s] = 0;
  pads.in_config[s] = 0;
  pads.supports_config[s] = 1;
  pads.type_req[s] = -1;
  pads.mode_locked[s] = 0;
  std::memset(pads.motor_map[s], 0xFF, 6);
  pads.rumble_small[s] = pads.rumble_large[s] = 0;
}

/* Builds the reply to command byte `cmd` of the active slot; false when the
   pad does not answer it. */
bool build_reply(u8 cmd) {
  // The reply is fixed here, before the command's parameter bytes arrive, so changes made by
  // reply_byte_effects show only in later replies.
  const int s = proto.active_slot;
  const bool capable = pads.supports_config[s];
  const bool legacy = g_pad_legacy_cfg;
  const bool config = pads.in_config[s];
  const bool analog = pads.analog[s];
  // The low digit counts the halfwords after the 0x5A byte: 0x41 has one, for 4 reply bytes in
  // all, and 0x73 and 0xF3 have three, for 8.
  const u8 id = config ? 0xF3 : analog ? 0x73 : 0x41;
  const u8 b0 = u8(pads.buttons[s]), b1 = u8(pads.buttons[s] >> 8);
  const u8 *st = pads.stick[s];
  // Sticks are stored left first but sent right first, hence st[2], st[3] ahead of st[0], st[1].
  auto full_poll = [&](u8 first) { set_response({first, 0x5A, b0, b1, st[2], st[3], st[0], st[1]}); };
  auto zeros = [&] { set_response({0xF3, 0x5A, 0, 0, 0, 0, 0, 0}); };
  switch (cmd) {
    case 0x42:
      // In configuration mode even a digital pad answers with the full 8 bytes.
      if (!analog && !config) set_response({0x41, 0x5A, b0, b1});
      else full_poll(id);
      return true;
    case 0x43:
      if (!capable) return false;
      // Outside configuration mode 0x43 answers like a poll. The 0xF3 id appears only from the
      // command after the one that entered the mode.
      if (legacy || config) zeros();
      else if (!analog) set_response({0x41, 0x5A, b0, b1});
      else full_poll(0x73);
      return true;
    case 0x44:
    case 0x4F:
      if (!capable || legacy || !config) return false;
      zeros();
      return true;
    case 0x45:
      if (!capable || !(legacy || config)) return false;
      // The fourth byte reports the current mode, 1 for analog.
      set_response({0xF3, 0x5A, 0x03, u8(analog ? 1 : 0), 0x01, 0x02, 0x01, 0x00});
      return true;
    case 0x46:
      if (!capable || !(legacy || config)) return false;
      set_response({0xF3, 0x5A, 0x00, 0x00, 0x01, 0x02, 0x00, 0x0A});
      return true;
    case 0x47:
      if (!capable || !(legacy || config)) return false;
      set_response({0xF3, 0x5A, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00});
      return true;
    case 0x4C:
      if (!capable || !(legacy || config)) return false;
      set_response({0xF3, 0x5A, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00});
      return true;
    case 0x4D: {
      if (!capable || !(legacy || config)) return false;
      if (legacy) {
        zeros();
        return true;
      }
      // Sends the old map while the host shifts in the new one; the copy in proto.response keeps
      // the two apart.
      const u8 *m = pads.motor_map[s];
      set_response({0xF3, 0x5A, m[0], m[1], m[2], m[3], m[4], m[5]});
      return true;
    }
    default: return false;
  }
}

/* What an incoming reply-phase byte does, at reply index i, on the active slot. */
void reply_byte_effects(u8 b, u32 i) {
  const int s = proto.active_slot;
  switch (proto.cmd) {
    case 0x42:
      // Index 0 answers the command and index 1 is the 0x5A byte, so parameters start at 2. A
      // digital poll ends at index 3, so only the first two map entries can drive motors there.
      if (i >= 2 && i <= 7) {
        const u8 m = pads.motor_map[s][i - 2];
        if (m == 0x00) pads.rumble_small[s] = b;
        else if (m == 0x01) pads.rumble_large[s] = b;
      }
      break;
    case 0x4D:
      if (i >= 2 && i <= 7) pads.motor_map[s][i - 2] = b;
      break;
    case 0x43:
      // Only 0x01 enters configuration mode; any other value leaves it.
      if (!g_pad_legacy_cfg && i == 2) pads.in_config[s] = b == 0x01;
      break;
    case 0x44:
      if (g_pad_legacy_cfg) break;
      if (i == 2) {
        pads.analog[s] = b == 0x01;
        // The host's choice cancels a type request still waiting.
        pads.type_req[s] = -1;
      } else if (i == 3) {
        // 0x03 locks the mode and 0x02 unlocks it; other values leave the lock as it was.
        if (b == 0x03) pads.mode_locked[s] = 1;
        else if (b == 0x02) pads.mode_locked[s] = 0;
      }
      break;
    default: break;
  }
}

// The reset drops the transaction, and the missing ACK tells the host that nothing more will come.
void refuse() {
  pad_protocol_reset();
  sio_bus_reply(0xFF, 0);
}

}  // namespace

extern "C" {

// The response bytes and active_slot stay, so a caller can still send a value it has already
// fetched.
void pad_protocol_reset(void) {
  proto.state = 0;
  proto.response_len = proto.response_idx = 0;
  proto.cmd = 0;
}

void pad_init_slots(void) {
  pads.connected = 0;
  for (int s = 0; s < kSlots; ++s) reset_slot(s, false);
  pad_protocol_reset();
  proto.active_slot = 0;
}

void pad_process_byte(u8 b) {
  switch (proto.state) {
    case 0: {
      // Requests are applied only between transactions, so a reply can't change its id or length
      // halfway. A slot that is locked or in configuration mode keeps its request waiting.
      for (int s = 0; s < kSlots; ++s)
        if (pads.type_req[s] != -1 && !pads.mode_locked[s] && !pads.in_config[s]) {
          pads.analog[s] = u8(pads.type_req[s]);
          pads.type_req[s] = -1;
        }
      const int sel = sio_bus_selected_slot();
      if (b == 0x01 && (sel == 0 || sel == 1) && connected(sel)) {
        proto.active_slot = sel;
        proto.state = 1;
        sio_bus_reply(0xFF, 1);
      } else {
        sio_bus_reply(0xFF, 0);
      }
      return;
    }
    case 1:
      // response[0] goes out in this same exchange, so the next byte sent is index 1.
      proto.response_idx = 1;
      // The connection is checked again because a pad can be unplugged after its selection byte.
      if (!connected(proto.active_slot) || !build_reply(b)) {
        refuse();
        return;
      }
      proto.cmd = b;
      proto.state = 2;
      sio_bus_reply(proto.response[0], 1);
      return;
    case 2: {
      const u32 i = proto.response_idx;
      // Byte and reply cross in the same exchange, so the effect is applied here. It must come
      // before the reset on the last byte, which clears the command.
      reply_byte_effects(b, i);
      if (i >= proto.response_len) {
        refuse();
        return;
      }
      const u8 value = proto.response[i];
      proto.response_idx = u8(i + 1);
      // The last byte carries no ACK. A digital poll has 4 reply bytes: indexes 0 to 2 are
      // acknowledged, and index 3 ends the transaction.
      const bool last = i + 1 >= proto.response_len;
      if (last) pad_protocol_reset();
      sio_bus_reply(value, !last);
      return;
    }
    default: refuse(); return;
  }
}

void sio_connect_pad(int slot) {
  if (valid(slot)) pads.connected |= u8(1 << slot);
}

void sio_set_pad_connected(int slot, int on) {
  if (!valid(slot)) return;
  if (on) {
    pads.connected |= u8(1 << slot);
  } else {
    pads.connected &= u8(~(1 << slot));
    // Unplugging stops the motors, so a replugged pad doesn't resume an old rumble.
    pads.rumble_small[slot] = pads.rumble_large[slot] = 0;
  }
}

void sio_set_pad_config_capable(int slot, int capable) {
  if (!valid(slot)) return;
  pads.supports_config[slot] = capable ? 1 : 0;
  if (!capable) {
    // Such a pad refuses command 0x43, so the host could no longer take it out of configuration
    // mode.
    pads.in_config[slot] = 0;
    pads.rumble_small[slot] = pads.rumble_large[slot] = 0;
  }
}

void sio_set_pad_state(u16 buttons) { pads.buttons[0] = buttons; }

void sio_set_pad_state_slot(int slot, u16 buttons) {
  if (valid(slot)) pads.buttons[slot] = buttons;
}

void sio_set_pad_analog(int slot, int analog, u8 lx, u8 ly, u8 rx, u8 ry) {
  if (!valid(slot)) return;
  pads.analog[slot] = analog ? 1 : 0;
  // Takes effect at once and cancels a waiting request, which would otherwise override it on the
  // next idle byte.
  pads.type_req[slot] = -1;
  sio_set_pad_sticks(slot, lx, ly, rx, ry);
}

void sio_set_pad_sticks(int slot, u8 lx, u8 ly, u8 rx, u8 ry) {
  if (!valid(slot)) return;
  pads.stick[slot][0] = lx;
  pads.stick[slot][1] = ly;
  pads.stick[slot][2] = rx;
  pads.stick[slot][3] = ry;
}

void sio_request_pad_type(int slot, int analog) {
  if (!valid(slot)) return;
  const u8 want = analog ? 1 : 0;
  // Asking for the type already in use cancels an earlier request.
  pads.type_req[slot] = want == pads.analog[slot] ? s8(-1) : s8(want);
}

u16 sio_get_pad_buttons(void) { return pads.buttons[0]; }
int sio_get_pad_buttons_slot(int slot) { return valid(slot) ? pads.buttons[slot] : -1; }
int sio_get_pad_connected(int slot) { return connected(slot) ? 1 : 0; }
int sio_get_pad_analog(int slot) { return valid(slot) ? pads.analog[slot] : 0; }

void sio_get_pad_sticks(int slot, u8 *out) {
  if (!out) return;
  if (valid(slot)) std::memcpy(out, pads.stick[slot], 4);
  else std::memset(out, 0x80, 4);
}

// Reads as zero for an unplugged or invalid slot. The large motor's value is also the return
// value.
u8 sio_get_pad_rumble(int slot, u8 *small_motor, u8 *large_motor) {
  const bool on = connected(slot);
  const u8 s = on ? pads.rumble_small[slot] : 0, l = on ? pads.rumble_large[slot] : 0;
  if (small_motor) *small_motor = s;
  if (large_motor) *large_motor = l;
  return l;
}

void sio_set_legacy_cfg(int on) {
  g_pad_legacy_cfg = on != 0;
  // Legacy replies don't depend on configuration mode, so no slot is left in it when the setting
  // is written, even if unchanged.
  for (int s = 0; s < kSlots; ++s) pads.in_config[s] = 0;
}

int sio_get_legacy_cfg(void) { return g_pad_legacy_cfg; }
void sio_set_multitap_analog(int on) { sio_multitap_analog_hack = on ? 1 : 0; }
int sio_get_multitap_analog(void) { return sio_multitap_analog_hack; }
void sio_set_multitap(int) {}
void sio_set_multitap_port(int) {}
int sio_get_multitap(void) { return 0; }
int sio_get_multitap_port(void) { return 0; }
int sio_pad_on_multitap(int) { return 0; }

void sio_netplay_canonicalize_session_pads(int seats) {
  // Up to two seats plug in slots 0 and 1 and leave slot 2 unplugged; more plug in all three.
  // Every slot returns to its defaults, so peers start alike.
  const int count = seats > 2 ? 3 : 2;
  sio_bus_release_pad_transaction();
  proto.active_slot = 0;
  std::memset(proto.response, 0, sizeof proto.response);
  for (int s = 0; s < count; ++s) reset_slot(s, true);
  if (count == 2) reset_slot(2, false);
}

// Buttons, sticks, supports_config, mode_locked and active_slot aren't part of the record, so a
// load leaves the first four as they are.
void pad_snapshot_save(SioPadSnap *o) {
  std::memset(o, 0, sizeof *o);
  for (int s = 0; s < kSlots; ++s) {
    o->analog[s] = pads.analog[s];
    o->in_config[s] = pads.in_config[s];
    o->type_req[s] = pads.type_req[s];
    std::memcpy(o->motor_map[s], pads.motor_map[s], 6);
    o->rumble_small[s] = pads.rumble_small[s];
    o->rumble_large[s] = pads.rumble_large[s];
  }
  o->connected = pads.connected;
  o->state = proto.state;
  std::memcpy(o->response, proto.response, 8);
  o->response_len = proto.response_len;
  o->response_idx = proto.response_idx;
  o->current_cmd = proto.cmd;
}

void pad_snapshot_load(const SioPadSnap *in, s32 selected_slot) {
  for (int s = 0; s < kSlots; ++s) {
    pads.analog[s] = in->analog[s];
    pads.in_config[s] = in->in_config[s];
    pads.type_req[s] = s8(in->type_req[s]);
    std::memcpy(pads.motor_map[s], in->motor_map[s], 6);
    pads.rumble_small[s] = in->rumble_small[s];
    pads.rumble_large[s] = in->rumble_large[s];
  }
  pads.connected = in->connected;
  proto.state = in->state;
  std::memcpy(proto.response, in->response, 8);
  proto.response_len = in->response_len;
  proto.response_idx = in->response_idx;
  proto.cmd = in->current_cmd;
  // The record has no active slot, so it is taken from the port's selection; -1 makes the
  // connection check in state 1 fail.
  proto.active_slot = selected_slot == 0 || selected_slot == 1 ? selected_slot : -1;
  // A length above 8 would let state 2 read past the response array, so that transaction is
  // dropped.
  if (proto.response_len > 8) pad_protocol_reset();
}

}  // extern "C"
