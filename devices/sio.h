/* SIO0: the controller and memory-card port (0x1F801040-0x1F80104E) with its
   timed byte exchange (1,088 cycles per byte, ACK 170 cycles later raising
   interrupt 7), the pads and the memory-card protocol on it, the present hold
   for card transactions, diagnostics and the snapshot blob. */
#ifndef MORV_DEVICES_SIO_H
#define MORV_DEVICES_SIO_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- port ---- */
void sio_init(void);
u32 sio_read(u32 address);
void sio_write(u32 address, u32 value);
void sio_advance(u32 cycles);
void sio_tick(u32 cycles);
void sio_tick_quantum(void);
u32 sio_cycles_to_irq(u32 irq_mask);
int sio_hold_present_for_card(void);
int sio_card_protocol_active(void);
u32 sio_get_seq(void);
u16 sio_peek_stat(void);
u16 sio_peek_ctrl(void);
u8 sio_peek_rx_data(void);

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
  u32 exchanges, acks_armed, not_acknowledged, acks_without_irq_enable, ctrl_stat_before, stat_after,
      legacy_countdown;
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

/* ---- pads (slots 0-2; the protocol addresses ports 0 and 1) ---- */
void sio_connect_pad(int slot);
void sio_set_pad_connected(int slot, int connected);
void sio_set_pad_config_capable(int slot, int capable);
void sio_set_pad_state(u16 buttons);
void sio_set_pad_state_slot(int slot, u16 buttons);
void sio_set_pad_analog(int slot, int analog, u8 lx, u8 ly, u8 rx, u8 ry);
void sio_set_pad_sticks(int slot, u8 lx, u8 ly, u8 rx, u8 ry);
void sio_request_pad_type(int slot, int analog);
u16 sio_get_pad_buttons(void);
int sio_get_pad_buttons_slot(int slot);
int sio_get_pad_connected(int slot);
int sio_get_pad_analog(int slot);
void sio_get_pad_sticks(int slot, u8 *out4);
u8 sio_get_pad_rumble(int slot, u8 *small_motor, u8 *large_motor);
void sio_set_legacy_cfg(int on);
int sio_get_legacy_cfg(void);
void sio_set_multitap_analog(int on);
int sio_get_multitap_analog(void);
void sio_set_multitap(int on);
void sio_set_multitap_port(int port);
int sio_get_multitap(void);
int sio_get_multitap_port(void);
int sio_pad_on_multitap(int slot);
void sio_netplay_canonicalize_session_pads(int seats);

/* ---- memory-card protocol diagnostics ---- */
typedef struct SioCardTxn {
  u32 seq, trace_seq_open, trace_seq_last, func_open, func_close;
  u8 slot, command;
  s16 sector;
  u16 acked_selections;
  u8 final_state, result;
  u16 byte_count;
  u8 written[256];
  u8 replies[256];
} SioCardTxn;

typedef struct SioCardHandoffEntry {
  u8 kind, value;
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
const SioCardTxn *sio_get_card_txn_live(void);
const SioCardHandoffEntry *sio_get_card_handoff(u32 *write_index, u32 *total);
u32 sio_card_handoff_cap(void);
int sio_card_handoff_armed(void);
void sio_get_card_arm_audit(SioCardArmAudit *out);
u32 sio_get_card_arm_countdown_after(void);
void sio_card_handoff_on_imask(u32 old_mask, u32 new_mask);

/* ---- state (machine-state section 13, version 2): 573 bytes; version 1
   (549 bytes, no motor block) still loads ---- */
u32 sio_snapshot_bytes(void);
void sio_snapshot_write(u8 *buffer);
int sio_snapshot_validate(const u8 *buffer, size_t length, char *err, size_t err_cap);
int sio_snapshot_read(const u8 *buffer, size_t length);
void sio_snapshot_section_ends(u32 *out5);

#ifdef __cplusplus
}
#endif

#endif
