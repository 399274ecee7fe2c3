/*
 * Turns host input into emulated pad state, one slot after another. Each slot is read twice: a
 * provisional sample under a fallback mode lets the controller policy settle analog or digital,
 * then the button word is rebuilt under the settled mode and handed to the SIO. Button words are
 * active low, so several devices are merged with AND. The post-load guard replaces the finished
 * sample with a released pad, and the netplay capture follows the same two steps but fills a
 * PsxNetPad and skips both the guard and the SIO.
 */
#include "frontend/pad_sampling.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "config/host_options.h"
#include "core/fntrace.h"
#include "devices/sio.h"
#include "netplay/psx_selfcheck.h"
#include "netplay/psx_netplay_start_trace.h"
#include "frontend/controller_policy.h"
#include "input/key_state.h"
#include "input/keybinds.h"
#include "frontend/player_input.h"
#include "input/sdl_gamepad.h"
#include "frontend/sdl_host.h"

int g_offline_pad_count = 2;
uint32_t g_savestate_input_guard_min_until;
uint32_t g_savestate_input_guard_max_until;

namespace {

// Armed at 1000 ms, the guard forces released pads until 1090 ms, then for as long as something is
// held, and ends at 1700 ms even if it still is.
constexpr uint32_t kGuardMinMs = 90, kGuardMaxMs = 700;
// The Start-consumer trace's number of the sampling pass under way.
int32_t s_offline_frame = 0;
// Scancodes that may still be held from a menu: Return, keypad Enter, Space, L.
constexpr int kGuardKeys[] = {40, 88, 44, 15};

// A player's own dead zone wins from 1 upwards; 0 or less falls back to the shared
// controller_deadzone.
int32_t threshold_of(const PlayerInput &p) {
  return p.deadzone >= 1 ? p.deadzone : controller_deadzone;
}

// The axis comparison is strict: with a threshold of 3277 an axis at 3277 is still idle and 3278
// asserts.
bool source_asserts(const ControllerSource &s, HostGamepad *pad, int32_t threshold) {
  if (s.kind == SOURCE_BUTTON) return host_gamepad_button(pad, (int)s.index) != 0;
  const int v = host_gamepad_axis(pad, (int)s.index);
  return s.kind == SOURCE_AXIS_POSITIVE ? v > threshold : v < -threshold;
}

// One asserted source is enough. With skip_sticks, sources on axes 0 to 3 are passed over, since
// those axes travel as stick bytes instead; buttons and higher axes still count.
bool control_asserts(const PsxButtonMap &c, HostGamepad *pad, int32_t threshold, bool skip_sticks) {
  for (const ControllerSource &s : c.sources) {
    if (skip_sticks && s.kind != SOURCE_BUTTON && s.index <= 3) continue;
    if (source_asserts(s, pad, threshold)) return true;
  }
  return false;
}

// Exactly one source may be bound: an additional binding on the same direction makes this false
// and sends the stick down the digital path.
bool only_source(const PsxButtonMap &c, uint32_t kind, uint32_t axis) {
  return c.sources.size() == 1 && c.sources[0] == ControllerSource{kind, axis};
}

/* One stick (x axis, y axis) of a player's map: converted when its four
   directions are the built-in axes, else from the directions digitally. */
void stick_for(const ControllerMap &m, HostGamepad *pad, int32_t threshold, int up, uint32_t ax, uint8_t &x,
               uint8_t &y) {
  // Relies on the map holding a stick's controls in the order up, down, left, right; reordering
  // the control numbers would swap directions here.
  const int down = up + 1, left = up + 2, right = up + 3;
  // All four directions must be unchanged. Remapping a single one makes the whole stick digital,
  // because a proportional reading of the axis pair would ignore the new binding.
  if (only_source(m[(size_t)up], SOURCE_AXIS_NEGATIVE, ax + 1) &&
      only_source(m[(size_t)down], SOURCE_AXIS_POSITIVE, ax + 1) &&
      only_source(m[(size_t)left], SOURCE_AXIS_NEGATIVE, ax) && only_source(m[(size_t)right], SOURCE_AXIS_POSITIVE, ax)) {
    psx_stick_to_dualshock(host_gamepad_axis(pad, (int)ax), host_gamepad_axis(pad, (int)ax + 1), threshold,
                           controller_anti_deadzone, &x, &y);
    return;
  }
  // 0x80 is the centre. Opposite directions don't cancel: the later test overwrites the earlier,
  // so right beats left and down beats up.
  x = y = 0x80;
  if (!pad) return;
  if (control_asserts(m[(size_t)left], pad, threshold, false)) x = 0;
  if (control_asserts(m[(size_t)right], pad, threshold, false)) x = 0xFF;
  if (control_asserts(m[(size_t)up], pad, threshold, false)) y = 0;
  if (control_asserts(m[(size_t)down], pad, threshold, false)) y = 0xFF;
}

/* Attached gamepads no player holds, opened once for the any-device path
   and the guard and kept open. */
std::unordered_map<int, HostGamepad *> s_extra_pads;

// Finds a handle for the joystick at index n, preferring the one a player already holds so that
// the device isn't opened a second time. The cache is keyed by joystick id because indexes can
// shift as devices come and go; an id of 0 counts as no device.
HostGamepad *attached_gamepad(int n) {
  const int id = host_joystick_id_at(n);
  if (!id || !host_joystick_is_gamepad(n)) return nullptr;
  for (const PlayerInput &p : g_players)
    if (p.gamepad && p.instance_id == id) return p.gamepad;
  auto it = s_extra_pads.find(id);
  if (it != s_extra_pads.end()) return it->second;
  HostGamepad *pad = host_gamepad_open(n);
  // Only a successful open is stored, so a pad that failed to open is tried again on the next
  // call.
  if (pad) s_extra_pads[id] = pad;
  return pad;
}

bool any_gamepad_button_held() {
  for (int n = 0; n < host_joystick_count(); ++n)
    if (HostGamepad *pad = attached_gamepad(n))
      for (int b = 0; b < HOST_GAMEPAD_BUTTONS; ++b)
        if (host_gamepad_button(pad, b)) return true;
  return false;
}

/* Whether the guard holds the pads this frame (it ends itself once not). */
bool guard_holds(const uint8_t *keys) {
  if (!g_savestate_input_guard_max_until) return false;
  const uint32_t now = (uint32_t)host_ticks_ms();
  // The signed difference keeps the test right when the 32-bit tick count wraps: with the limit at
  // 0xFFFFFFF0 and now at 5, the difference is 21, so the guard has expired.
  if ((int32_t)(now - g_savestate_input_guard_max_until) >= 0) {
    g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
    return false;
  }
  if ((int32_t)(now - g_savestate_input_guard_min_until) < 0) return true;
  // Past the minimum, the first player's key bindings, the buttons of all attached gamepads and
  // the fixed menu keys can extend the guard. Stick axes aren't looked at, so a drifting stick
  // doesn't prolong it.
  bool held = psx_keybinds_pad_word(keys, 1) != 0xFFFF || any_gamepad_button_held();
  for (int sc : kGuardKeys) held = held || (keys && keys[sc]);
  if (held) return true;
  g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
  return false;
}

// The mode assumed before the policy has its say. A keyboard, or a multitap slot without multitap
// analog, is digital whatever the player's pad_mode.
uint32_t fallback_mode(const PlayerInput &p, int slot) {
  if ((sio_pad_on_multitap(slot) && !sio_get_multitap_analog()) || p.source == INPUT_SOURCE_KEYBOARD)
    return (uint32_t)PAD_MODE_DIGITAL;
  return p.pad_mode;
}

struct Provisional {
  uint16_t buttons = 0xFFFF;
  uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
};

// Reads the device before the mode is known, to give the policy something to decide on. Buttons
// use the analog rules, so a deflected stick isn't mistaken for a D-pad press. Sticks stay centred
// unless a policy is installed or, for a gamepad, the fallback is analog.
Provisional provisional_sample(const PlayerInput &p, int slot, uint32_t fallback, const uint8_t *keys) {
  Provisional v;
  const bool policy = g_mod_controller_policy[slot].callback != nullptr;
  if (p.source == INPUT_SOURCE_KEYBOARD) {
    v.buttons = psx_keybinds_pad_word(keys, slot + 1);
    if (policy) psx_keybinds_sticks(keys, slot + 1, v.sticks);
  } else if (p.source == INPUT_SOURCE_GAMEPAD && p.gamepad) {
    v.buttons = controller_pad_buttons(controller_map_for(p), p.gamepad, true, threshold_of(p));
    if (fallback == PAD_MODE_ANALOG || policy) pad_sticks_for(p, v.sticks);
  }
  return v;
}

void write_slot(int s, uint16_t buttons, const uint8_t sticks[4], bool analog) {
  uint16_t mash = 0;
  // The override comes first so that the notes below record the word the guest actually receives.
  if (s == 0 && psx_selfcheck_mash_override(&mash)) buttons = mash;
  psx_selfcheck_note_pad(uint32_t(s), buttons, sticks[0], sticks[1], sticks[2], sticks[3], analog ? 1 : 0);
  psx_start_consumer_note(s, uint32_t(s_offline_frame), buttons);
  // Bit 3 of the pad word is Start and is clear while pressed, hence the inverted 1 in the log.
  if (s == 0 && psx_start_bisect_enabled())
    psx_start_bisect_log("offline", uint32_t(s_offline_frame), -1, -1, -1, (buttons & 0x0008) ? 0 : 1, 0, 0, 0);
  if (sio_pad_on_multitap(s) && !sio_get_multitap_analog()) sio_set_pad_config_capable(s, 0);
  sio_set_pad_state_slot(s, buttons);
  sio_set_pad_sticks(s, sticks[0], sticks[1], sticks[2], sticks[3]);
  sio_request_pad_type(s, analog ? 1 : 0);
}

// The mode is resolved before the guard is consulted, so a guarded pad keeps its analog or digital
// type and only its input is neutral.
void sample_slot(int s, const uint8_t *keys) {
  const PlayerInput &p = g_players[s];
  const bool any = s == 0 && dev_any_input_enabled();
  if (p.source == INPUT_SOURCE_NONE && !any) return;
  const PadSources sources{(uint8_t)(p.source != INPUT_SOURCE_NONE), 1, (uint8_t)any};
  const uint32_t fallback = fallback_mode(p, s);
  Provisional v = provisional_sample(p, s, fallback, keys);
  const bool analog = controller_policy_resolve_mode(s, s + 1, fallback, sources, p, v.buttons, v.sticks) == 1;
  if (guard_holds(keys)) {
    const uint8_t centred[4] = {0x80, 0x80, 0x80, 0x80};
    write_slot(s, 0xFFFF, centred, analog);
    return;
  }
  uint16_t b = 0xFFFF;
  if (p.source == INPUT_SOURCE_KEYBOARD) b = psx_keybinds_pad_word(keys, s + 1);
  if (p.source == INPUT_SOURCE_GAMEPAD) b = controller_pad_buttons(controller_map_for(p), p.gamepad, analog, p.deadzone);
  // Keyboard bindings also work for a gamepad player. A clear bit means pressed, so AND keeps the
  // presses of both: 0xFFF7 & 0xBFFF gives 0xBFF7.
  b &= psx_keybinds_pad_word(keys, s + 1);
  uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
  // The provisional sticks are reused rather than read again, then the keyboard's stick bindings
  // are applied to them. In digital mode all four bytes stay 0x80.
  if (analog) {
    for (int i = 0; i < 4; ++i) sticks[i] = v.sticks[i];
    psx_keybinds_sticks(keys, s + 1, sticks);
  }
  if (any) {
    for (int n = 0; n < host_joystick_count(); ++n) {
      HostGamepad *pad = attached_gamepad(n);
      if (!pad) continue;
      char guid[40];
      host_joystick_guid_at(n, guid, sizeof guid);
      // The map is looked up by each pad's own GUID, since these pads needn't belong to the player
      // in slot 0.
      b &= controller_pad_buttons(controller_map_for_guid(guid), pad, analog, controller_deadzone);
      if (!analog) continue;
      uint8_t x, y;
      psx_stick_to_dualshock(host_gamepad_axis(pad, 0), host_gamepad_axis(pad, 1), controller_deadzone,
                             controller_anti_deadzone, &x, &y);
      // An idle stick leaves the bytes alone, so a centred pad can't cancel another's movement; if
      // several are deflected, the last in the list wins.
      if (x != 0x80 || y != 0x80) sticks[0] = x, sticks[1] = y;
      psx_stick_to_dualshock(host_gamepad_axis(pad, 2), host_gamepad_axis(pad, 3), controller_deadzone,
                             controller_anti_deadzone, &x, &y);
      if (x != 0x80 || y != 0x80) sticks[2] = x, sticks[3] = y;
    }
  }
  write_slot(s, b, sticks, analog);
}

}  // namespace

// Both sums may wrap past 32 bits, which guard_holds allows for by comparing differences. Arming
// again while the guard runs restarts both limits.
void pad_input_guard_arm(uint32_t now_ms) {
  g_savestate_input_guard_min_until = now_ms + kGuardMinMs;
  g_savestate_input_guard_max_until = now_ms + kGuardMaxMs;
  if (!g_savestate_input_guard_max_until) g_savestate_input_guard_max_until = 1;  // 0 means off
}

// Only handles in s_extra_pads are closed here; an id held by a player isn't in the map and is
// left to that player's record.
void pad_sampling_forget_gamepad(int id) {
  auto it = s_extra_pads.find(id);
  if (it == s_extra_pads.end()) return;
  host_gamepad_close(it->second);
  s_extra_pads.erase(it);
}

void pad_sampling_close_gamepads() {
  for (auto &[id, pad] : s_extra_pads) host_gamepad_close(pad);
  s_extra_pads.clear();
}

// Each asserted control clears its mask bits, so a mask of 0x4000 turns 0xFFFF into 0xBFFF. The
// alias is cleared only under digital rules, which is how a stick direction can act as a D-pad
// press.
uint16_t controller_pad_buttons(const ControllerMap &map, HostGamepad *pad, bool analog_rules, int32_t threshold) {
  if (!pad) return 0xFFFF;
  const int32_t t = threshold >= 1 ? threshold : controller_deadzone;
  uint16_t word = 0xFFFF;
  for (const PsxButtonMap &c : map) {
    if (!control_asserts(c, pad, t, analog_rules)) continue;
    if (c.mask) word &= (uint16_t)~c.mask;
    if (!analog_rules && c.dpad_alias) word &= (uint16_t)~c.dpad_alias;
  }
  return word;
}

void pad_sticks_for(const PlayerInput &player, uint8_t out[4]) {
  const ControllerMap &m = controller_map_for(player);
  const int32_t t = threshold_of(player);
  // Axes 0 and 1 are the left stick and 2 and 3 the right, matching the axis range that the analog
  // button rules skip.
  stick_for(m, player.gamepad, t, CONTROL_LS_UP, 0, out[0], out[1]);
  stick_for(m, player.gamepad, t, CONTROL_RS_UP, 2, out[2], out[3]);
}

// The dead zone is radial: it tests the length of the (x, y) vector, and one scale serves both
// axes, which keeps the direction. With a dead zone of 3277 and no anti-dead zone, (10000, 0) has
// t of about 0.228, is scaled to 7470 and yields the bytes 157 and 128.
void psx_stick_to_dualshock(int x, int y, int32_t deadzone, int32_t anti_deadzone, uint8_t *out_x, uint8_t *out_y) {
  const double d = deadzone < 0 ? 0 : deadzone > 32767 ? 32767 : deadzone;
  const double m = std::sqrt(double(x) * x + double(y) * y);
  // Also keeps the divisions below defined: a dead zone of 32767 would make 32767 - d zero, and a
  // centred stick has m of zero.
  if (deadzone >= 32767 || m <= d || m <= 0) {
    *out_x = *out_y = 0x80;
    return;
  }
  double t = ((m < 32767 ? m : 32767) - d) / (32767 - d);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double a = anti_deadzone < 0 ? 0 : anti_deadzone > 32767 ? 32767 : anti_deadzone;
  // The output length runs from the anti-dead zone at t = 0 to 32767 at t = 1, so a stick just
  // past the dead zone starts at that length instead of at zero.
  const double scale = ((32767 - a) * t + a) / m;
  auto byte = [scale](int v) {
    double r = std::round(v * scale);  // halves away from zero
    r = r < -32768 ? -32768 : r > 32767 ? 32767 : r;
    return (uint8_t)(((int)r + 32768) >> 8);
  };
  *out_x = byte(x);
  *out_y = byte(y);
}

// `record` picks the player and key bindings, while `sio_slot` serves only the multitap check of
// the fallback mode. The sample is reset before the record is validated, so a return of 0 with a
// non-null `pad` leaves no old input in it.
int capture_pad_slot_exclusive(int record, PsxNetPad *pad, int sio_slot) {
  if (!pad) return 0;
  *pad = PsxNetPad PSX_NET_PAD_UNFILLED;
  if (record < 0 || record >= kLocalPlayers) return 0;
  const PlayerInput &p = g_players[record];
  if (p.source == INPUT_SOURCE_NONE) return 0;
  const uint8_t *keys = host_keys_state();
  const PadSources sources{1, 1, 0};
  const uint32_t fallback = fallback_mode(p, sio_slot);
  const Provisional v = provisional_sample(p, record, fallback, keys);
  const bool analog =
      controller_policy_resolve_mode(record, record + 1, fallback, sources, p, v.buttons, v.sticks) == 1;
  if (p.source == INPUT_SOURCE_KEYBOARD) pad->buttons = psx_keybinds_pad_word(keys, record + 1);
  if (p.source == INPUT_SOURCE_GAMEPAD)
    pad->buttons = controller_pad_buttons(controller_map_for(p), p.gamepad, analog, p.deadzone);
  // In digital mode the stick fields keep their unfilled values.
  if (analog) {
    pad->lx = v.sticks[0];
    pad->ly = v.sticks[1];
    pad->rx = v.sticks[2];
    pad->ry = v.sticks[3];
  }
  pad->analog = analog ? 1 : 0;
  pad->present = 1;
  return 1;
}

int dev_any_input_enabled() {
  static const int on = psx_host_options()->dev_input ? 1 : 0;
  return on;
}

// Can be called repeatedly: it returns at once until the game has started, and again as soon as
// the multitap is reported on.
void pad_sampling_engage_multitap(void) {
  if (g_offline_pad_count <= 2 || !fntrace_is_game_started() || sio_get_multitap()) return;
  sio_set_multitap(1);
  for (int port = 0; port < 3; ++port) {
    if (!sio_pad_on_multitap(port) || sio_get_multitap_analog()) continue;
    sio_set_pad_config_capable(port, 0);
    sio_set_pad_analog(port, 0, 128, 128, 128, 128);
  }
}

int pad_sampling_multitap_missing(void) {
  return g_offline_pad_count > 2 && !sio_get_multitap() ? 1 : 0;
}

void sample_pad_into_sio(const uint8_t *keys) {
  // Taken once before the loop so that the trace notes of all slots in this pass carry the same
  // number.
  s_offline_frame = psx_start_consumer_offline_frame();
  // Clamped to the player records that exist: 0 samples one slot and 7 samples three.
  const int n = g_offline_pad_count < 1 ? 1 : g_offline_pad_count > 3 ? 3 : g_offline_pad_count;
  for (int s = 0; s < n; ++s) sample_slot(s, keys);
}
