/* Inside the SIO: what the port, the pads and the card protocol call of each
   other, and the plain records the snapshot moves between them. */
#ifndef MORV_DEVICES_SIO_BUS_H
#define MORV_DEVICES_SIO_BUS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- port, for the devices on the bus ---- */
/* The device's answer to the byte just shifted: RX data, STAT bits 0-2, and
   STAT bit 7 when it acknowledges (the port turns that into the timed ACK). */
void sio_bus_reply(u8 value, int ack);
int sio_bus_selected_slot(void);
u16 sio_bus_ctrl(void);
u16 sio_bus_stat(void);
u32 sio_bus_trace_seq(void);
int sio_bus_card_owns(void);

/* ---- pads ---- */
void pad_process_byte(u8 byte);
void pad_protocol_reset(void);
void pad_init_slots(void);
/* Netplay canonicalisation: the port's side (protocol, active device). */
void sio_bus_release_pad_transaction(void);

/* ---- memory-card protocol ---- */
enum { MC_IDLE = 0, MC_MAX_STATE = 22 };
void mc_init_slots(void);
void mc_process_byte(u8 byte);
void mc_load_slot(int slot);
int mc_current_state(void);
int mc_current_slot(void);
int mc_record_state(int slot);
u32 mc_buffer_index(void);
/* The first byte 0x01 found a card transaction open: park it in its slot record. */
void mc_park(void);
/* A new 0x81 selection found the loaded state open: count the abort, clear it. */
void mc_abort_loaded(u16 ctrl);
/* A first byte that is neither 0x01 nor 0x81 with nothing to resume. */
void mc_orphan(void);
void mc_deselect(int card_owned);
void mc_port_reset(u16 ctrl);
void mc_note_selection(void);
void mc_note_data_write(u8 byte, u16 ctrl);
void mc_note_data_read(u8 byte);
void mc_note_ack_irq(void);

/* ---- snapshot records ---- */
typedef struct SioPortSnap {
  u8 tx_data, rx_data;
  u16 stat, mode, ctrl, baud;
  s32 selected_slot;
  s32 active_device, timing_active, shift_active;
  u8 shift_byte;
  s32 shift_remaining, tx_buffered;
  u8 tx_buffer;
  s32 shift_ack_irq_en, tx_buffer_ack_irq_en, pending_ack, ack_remaining, pending_ack_irq_en;
  s32 bus_owner, bus_byte_index, irq_pending, irq_countdown, ack_visible_reads;
  u8 irq_source, irq_slot, irq_delay, irq_mc_state;
  u32 irq_byte_seq;
} SioPortSnap;

typedef struct SioPadSnap {
  u8 analog[3];
  u8 connected;
  s32 state;
  u8 response[8];
  u8 response_len, response_idx, current_cmd;
  u8 in_config[3];
  s16 type_req[3];
  u8 motor_map[3][6];
  u8 rumble_small[3], rumble_large[3];
} SioPadSnap;

typedef struct McSlotSnap {
  s32 state;
  u8 command;
  u16 sector;
  u8 sector_msb, sector_lsb;
  u8 data[128];
  s32 data_idx;
  u8 checksum, flag;
} McSlotSnap;

typedef struct SioCardSnap {
  McSlotSnap live;
  s32 slot;
  McSlotSnap records[2];
} SioCardSnap;

/* Registers section 13 (sio_snapshot.cpp); called by sio_init. */
void sio_state_register(void);
void sio_port_snapshot_save(SioPortSnap *out);
void sio_port_snapshot_load(const SioPortSnap *in);
void pad_snapshot_save(SioPadSnap *out);
void pad_snapshot_load(const SioPadSnap *in, s32 selected_slot);
void mc_snapshot_save(SioCardSnap *out);
void mc_snapshot_load(const SioCardSnap *in);

#ifdef __cplusplus
}
#endif

#endif
