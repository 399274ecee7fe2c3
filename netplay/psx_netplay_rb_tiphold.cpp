// The admission gate of a tip hold and its time caps; see the header.
#include "netplay/psx_netplay_rb_tiphold.h"

extern "C" {

const char *psx_rb_tip_hold_gate(const PsxRbTipHoldGateView *v) {
  if (!v->seats || v->tick <= v->target + v->slack) return nullptr;
  for (uint32_t seat = 0; seat < v->seats; seat++)
    if (int32_t(seat) != v->local_seat && v->buttons[seat] < 0) return "tip_hold_remote";
  for (uint32_t seat = 0; seat < v->seats; seat++)
    if (v->buttons[seat] >= 0 && (v->buttons[seat] & 0xFFFF) != 0xFFFF) return "tip_hold_buttons";
  return nullptr;
}

PsxRbTipHoldCap psx_rb_tip_hold_cap(int held_local, int held_remote, uint32_t target, uint32_t remote_tip) {
  if (!held_local && !held_remote) return PsxRbTipHoldCap{"SAFETY", 250};
  if (remote_tip > target && remote_tip - target >= 8) return PsxRbTipHoldCap{"PEER-AHEAD", 400};
  return held_local ? PsxRbTipHoldCap{"ABSOLUTE", 2000} : PsxRbTipHoldCap{"REMOTE-HELD", 500};
}

}  // extern "C"
