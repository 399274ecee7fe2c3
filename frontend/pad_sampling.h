/* Once per VBlank, before the guest's frame reads its pads: the held keys
   and mouse buttons (through each slot's keyboard bindings) and the players'
   gamepads (through their controller maps) become the emulated pads' button
   words, stick bytes and analog or digital type. Also the capture of one
   player's own device into the netplay pad sample. Main thread only. */
#ifndef MORV_FRONTEND_PAD_SAMPLING_H
#define MORV_FRONTEND_PAD_SAMPLING_H

#include <stdint.h>

#include "core/psx_net_pad.h"
#include "input/controller_map.h"

struct HostGamepad;
struct PlayerInput;

extern int g_offline_pad_count;  // slots sampled outside netplay, 1 to 3; 2
/* The post-load input guard (host milliseconds; 0 off): every pad reads
   released until the minimum, then while a button is still held, never past
   the maximum. */
extern uint32_t g_savestate_input_guard_min_until;
extern uint32_t g_savestate_input_guard_max_until;
/* Arms the guard from now. */
void pad_input_guard_arm(uint32_t now_ms);

/* With more than two pads once the game has started: asks for the multitap
   and keeps pads on it digital unless multitap analog is on. */
void pad_sampling_engage_multitap(void);
/* Whether more pads are configured than the ports hold without a multitap. */
int pad_sampling_multitap_missing(void);

/* Every local slot; a slot whose player has no source is not written.
   `keys`: a held-key array indexed by scancode. */
void sample_pad_into_sio(const uint8_t *keys);

/* A removed gamepad that sampling opened for itself is closed. */
void pad_sampling_forget_gamepad(int id);
/* Closes every gamepad sampling opened for itself (shutdown). */
void pad_sampling_close_gamepads();

/* The active-low word of one gamepad through `map` (0xFFFF without one).
   Analog rules skip stick axes and never press a D-pad alias; digital rules
   let stick directions press it. A threshold below 1 is controller_deadzone. */
uint16_t controller_pad_buttons(const ControllerMap &map, HostGamepad *pad, bool analog_rules, int32_t threshold);
/* A gamepad player's stick bytes (lx, ly, rx, ry). */
void pad_sticks_for(const PlayerInput &player, uint8_t out[4]);
/* One SDL stick to two stick bytes, the magnitude past the dead zone scaled
   to start at the anti-dead zone. */
void psx_stick_to_dualshock(int x, int y, int32_t deadzone, int32_t anti_deadzone, uint8_t *out_x, uint8_t *out_y);
/* The sample of player record `record` (0 to 2) from its own device only;
   1 when the record has a device, 0 (the unfilled sample) otherwise. */
int capture_pad_slot_exclusive(int record, PsxNetPad *pad, int sio_slot);
/* PSX_DEV_INPUT: slot 0 also takes every attached gamepad (latched). */
int dev_any_input_enabled();

#endif
