/* Diagnostics of the SIO: the port's byte trace, interrupt ring, pacing and
   burst figures, and the memory-card protocol's counters, transactions and
   handoff records. Nothing here is machine state. */
#ifndef MORV_DEVICES_SIO_DIAG_H
#define MORV_DEVICES_SIO_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Records held by the byte trace and by the interrupt ring each, and
   closed card transactions held. */
#define SIO_TRACE_RING 1048576u
/* A power of two, so reducing a free-running 32-bit index modulo this size stays continuous when
   the index wraps. */
#define SIO_CARD_TXN_RING 65536u

/* ---- port ---- */
typedef struct SioTraceEntry {
  u32 seq;
  u8 tx, rx, mc_state_before, mc_state_after, active_before, owner_after;
  u16 ctrl;
  u32 func_addr;
  u8 aborted_card, legacy_countdown, in_exception, guest_byte_7514;
  u32 sr;
  u8 slot0_state, slot1_state;
} SioTraceEntry;

typedef struct SioIrqEntry {
  u32 irq_seq, byte_seq, i_stat_before, i_stat_after, mc_state, active_device, ctrl, func_addr, guest_byte_7514;
  u8 source, slot, delay;
} SioIrqEntry;

typedef struct SioPaceState {
  u64 v[16];
} SioPaceState;

typedef struct SioBurstStats {
  u64 v[8];
} SioBurstStats;

typedef struct SioSyncAudit {
  u32 exchanges, acks_armed, not_acknowledged, acks_without_irq_enable, ctrl_stat_before, stat_after, legacy_countdown;
} SioSyncAudit;

u32 sio_get_trace(const SioTraceEntry **ring, u32 *write_index);
u32 sio_get_irq_ring(const SioIrqEntry **ring, u32 *write_index);
void sio_get_freeze_diag(u32 *irq_pending, u32 *irq_countdown, u16 *stat, u16 *ctrl, u32 *card_active);
void sio_get_burst_stats(SioBurstStats *out);
u32 sio_get_tx_writes(void);
u32 sio_get_tx_gated(void);
u16 sio_get_last_ctrl_on_tx(void);
u64 sio_get_advance_called(void);
u64 sio_get_advance_with_work(void);
void sio_get_pace_state(SioPaceState *out);

/* ---- memory-card protocol ---- */
typedef struct SioCardTxn {
  /* The two trace sequence numbers bracket the transaction's bytes in the port's trace; the two
     function addresses are those current at its opening and closing. */
  u32 seq, trace_seq_open, trace_seq_last, func_open, func_close;
  u8 slot, command;
  /* -1 until a read or write has received both address bytes. */
  s16 sector;
  u16 acked_selections;
  /* result: 1 completed, 2 aborted by a new selection, 3 port reset, 4 orphaned, 5 unknown
     command, 6 deselected or ended early. final_state is the state it was in when it ended. */
  u8 final_state, result;
  /* Counts every byte, while the two arrays below keep only the first 256. */
  u16 byte_count;
  u8 written[256];
  u8 replies[256];
} SioCardTxn;

typedef struct SioCardHandoffEntry {
  /* kind: 1 read dropped after three bytes, 2 card interrupt enabled in the mask, 3 disabled, 4
     selection or command byte written, 5 acknowledge interrupt. value holds the byte for kinds 1
     and 4 and is otherwise 0. */
  u8 kind, value;
  /* The low 11 bits of the interrupt mask. */
  u16 i_mask;
  u32 last_store_pc, func_addr, ctrl, stat, mc_state;
  u64 cycle;
} SioCardHandoffEntry;

typedef struct SioCardArmAudit {
  SioSyncAudit card, pad, none;
} SioCardArmAudit;

u32 sio_get_mc_probe_count(void);
u32 sio_get_mc_ack_count(void);
u32 sio_get_mc_cmd_count(void);
u32 sio_get_mc_read_count(void);
u32 sio_get_mc_read_done(void);
u32 sio_get_mc_last_caller(void);
u32 sio_get_mc_abort_count(void);
u32 sio_get_mc_abort_state(void);
u32 sio_get_mc_abort_ctrl(void);
u32 sio_get_mc_max_state(void);
u32 sio_get_card_txns(const SioCardTxn **ring, u32 *write_index, int *open);
/* Null when no transaction is open; otherwise it points at a record that still changes with each
   byte. */
const SioCardTxn *sio_get_card_txn_live(void);
const SioCardHandoffEntry *sio_get_card_handoff(u32 *write_index, u32 *total);
u32 sio_card_handoff_cap(void);
void sio_get_card_arm_audit(SioCardArmAudit *out);
u32 sio_get_card_arm_countdown_after(void);
#ifdef __cplusplus
}
#endif

#endif
