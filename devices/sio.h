/* SIO0: the controller and memory-card port (0x1F801040-0x1F80104E) with its
   timed byte exchange (1,088 cycles per byte, ACK 170 cycles later raising
   interrupt 7), the pads and the memory-card protocol on it, the present hold
   for card transactions and the state section (diagnostics: sio_diag.h). */
#ifndef MORV_DEVICES_SIO_H
#define MORV_DEVICES_SIO_H

#include "core/cpu_state.h"
#include "core/psx_error.h"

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
/* A pending interrupt counts down at every serial or interrupt status read. */
int sio_irq_counts_reads(void);
/* A serial status read would change no state (nor the next read's value). */
int sio_stat_read_changes_nothing(void);
int sio_hold_present_for_card(void);
int sio_card_protocol_active(void);
u32 sio_get_seq(void);
u16 sio_peek_stat(void);
u16 sio_peek_ctrl(void);
u8 sio_peek_rx_data(void);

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

/* ---- memory-card protocol: the present hold's handoff ---- */
int sio_card_handoff_armed(void);
void sio_card_handoff_on_imask(u32 old_mask, u32 new_mask);

/* ---- state (machine-state section 13, version 2): 573 bytes; version 1
   (549 bytes, no motor block) still loads ---- */
u32 sio_snapshot_bytes(void);
void sio_snapshot_write(u8 *buffer);
int sio_snapshot_validate(const u8 *buffer, size_t length, PsxError *err);
int sio_snapshot_read(const u8 *buffer, size_t length);
void sio_snapshot_section_ends(u32 *out5);

#ifdef __cplusplus
}
#endif

#endif
