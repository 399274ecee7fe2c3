/* BIOS high-level hooks: the kernel's event-control-block calls (B0 table)
   performed natively, the boot-shell skip, and the ring of every A0/B0/C0
   call the dispatchers saw. The hook runs before each BIOS dispatch. */
#ifndef MORV_CORE_PSX_BIOS_HLE_H
#define MORV_CORE_PSX_BIOS_HLE_H

#include "core/psx_bios_backend.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Guest event-control block: 28 bytes at the address in the word at 0x120,
   the table's size in bytes in the word at 0x124. */
#define PSX_EVCB_SIZE 28u
#define PSX_EVCB_MAX 4096u
enum {
  PSX_EVCB_CLASS = 0,
  PSX_EVCB_STATUS = 4,
  PSX_EVCB_SPEC = 8,
  PSX_EVCB_MODE = 12,
  PSX_EVCB_HANDLER = 16,
};
enum {
  PSX_EV_FREE = 0,
  PSX_EV_DISABLED = 0x1000,
  PSX_EV_ENABLED = 0x2000,
  PSX_EV_READY = 0x4000,
  PSX_EV_MODE_CALL = 0x1000,
  PSX_EV_MODE_MARK = 0x2000,
};

/* What start-up asks for and what the active image offers. */
typedef struct PsxBiosHlePlanInputs {
  int call_tier_requested;
  int keep_intro;
  int boot_skip_setting; /* fast boot */
  int has_deliver_event_anchor;
  int has_shell_anchor;
  int game_entry_known;
} PsxBiosHlePlanInputs;

typedef struct PsxBiosHlePlan {
  int call_tier;
  int boot_skip;
  int call_tier_unavailable;
  int boot_skip_unavailable;
} PsxBiosHlePlan;

PsxBiosHlePlan psx_bios_hle_plan(const PsxBiosHlePlanInputs *in);
/* psx_bios_hle_configure(call_tier, boot_skip) is declared with the registry. */
int psx_bios_hle_enabled(void);
int psx_bios_hle_boot_skip_enabled(void);
int psx_bios_hle_boot_turbo_active(void);
const char *psx_bios_hle_backend_name(void);

/* The dispatch hook: nonzero when the call was performed here and the
   dispatcher returns to the caller's ra. */
int bios_hle_dispatch(CPUState *ctx, u32 physical_target);

enum { PSX_HLE_ROUTE_GUEST = 0, PSX_HLE_ROUTE_NATIVE = 1, PSX_HLE_ROUTE_SHELL_SKIP = 2 };
#define PSX_HLE_RING_SIZE 16384u

typedef struct PsxHleRingEntry {
  u64 seq;
  u64 cycle;      /* first call */
  u64 cycle_last; /* last identical repeat */
  u32 vec;        /* 0xA0, 0xB0, 0xC0, or the shell entry for a skip */
  u32 fn;         /* t1 */
  u32 a0, a1, a2, a3, ra, v0;
  u32 repeat;
  u32 tcb; /* current TCB, 0 when the process block is outside RAM */
  u8 exc;  /* inside an exception handler */
  u8 route;
} PsxHleRingEntry;

u64 psx_hle_ring_seq(void);
/* 1 with the entry of that sequence number; 0 when it was not written yet
   or has been overwritten. */
int psx_hle_ring_entry(u64 seq, PsxHleRingEntry *out);

#ifdef __cplusplus
}
#endif

#endif
