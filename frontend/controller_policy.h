/* A mod's choice, per pad slot, between analog and digital presentation:
   the slot's policy record and the per-frame question asked through it. */
#ifndef MORV_FRONTEND_CONTROLLER_POLICY_H
#define MORV_FRONTEND_CONTROLLER_POLICY_H

#include <stdint.h>

struct PlayerInput;

/* Handed to the mod's callback; a 48-byte record of little-endian words
   shared with separately built mod code. */
struct ControllerPolicyInfo {
  uint32_t size;  // 48
  uint32_t player, slot;
  uint32_t mode, mode_copy;  // the fallback: 2 digital, else 1
  uint32_t stick_active, dpad_active;
  uint32_t buttons;
  uint32_t lx, ly, rx, ry;
};
static_assert(sizeof(ControllerPolicyInfo) == 48, "the policy record is 48 bytes");

typedef uint32_t (*ControllerPolicyCallback)(const ControllerPolicyInfo *info);

struct ModControllerPolicy {
  ControllerPolicyCallback callback = nullptr;
  uint32_t initial_mode = 1;   // 1 analog, 2 digital
  uint32_t config_capable = 1;
};
extern ModControllerPolicy g_mod_controller_policy[3];

/* Which inputs feed a slot's pad. */
struct PadSources {
  uint8_t device;      // the player has a source
  uint8_t keyboard;    // the slot's keyboard bindings count
  uint8_t any_device;  // every attached gamepad counts
};

/* The mode (1 analog, 2 digital) of this sample: the slot's policy asked
   with the provisional sample, else `fallback`. A policy answering
   anything else is logged and the fallback stands. */
uint32_t controller_policy_resolve_mode(int slot, int player, uint32_t fallback, const PadSources &sources,
                                        const PlayerInput &record, uint16_t buttons, const uint8_t sticks[4]);

#endif
