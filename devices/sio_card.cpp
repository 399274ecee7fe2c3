// Memory-card protocol on SIO0: read ("R"), write ("W") and ID ("S") commands
// per slot, FLAG byte, parked transactions, transaction and hand-off logs.
#include <cstdlib>
#include <cstring>

#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_overlay_hooks.h"
#include "devices/memcard.h"
#include "devices/sio.h"
#include "devices/sio_bus.h"
#include "devices/sio_diag.h"

namespace {

// Last byte of a transfer. Reads end in good or bad sector, because only a write carries a
// checksum from the host that can fail.
constexpr u8 kStatusGood = 0x47, kStatusBadChecksum = 0x4E, kStatusBadSector = 0xFF;
constexpr u32 kSectors = 0x400;
constexpr u32 kTxnRing = SIO_CARD_TXN_RING;
constexpr u32 kHandoffRing = 256;

// Working copy of one slot's transaction. mc_load_slot copies a record in and mc_park copies it
// back, so changes made here, flag included, don't reach mc_slots by themselves.
McSlotSnap live;  /* the card state in use */
s32 mc_slot;
McSlotSnap mc_slots[2];

u32 s_probe_count, s_ack_count, s_cmd_count, s_read_count, s_read_done, s_last_caller;
u32 s_abort_count, s_abort_state, s_abort_ctrl, s_max_state;

// Allocated when the first transaction closes and null until then. The index and sequence advance
// even if that allocation fails.
SioCardTxn *s_txn_ring;
u32 s_txn_idx, s_txn_seq;
SioCardTxn s_txn_live;
int s_txn_open;

SioCardHandoffEntry s_handoff[kHandoffRing];
u32 s_handoff_idx, s_handoff_total;
int s_handoff_armed;

// Leaves flag and data alone: flag outlives a transaction, and a read or write refills data before
// using it.
void clear_transaction(McSlotSnap &s) {
  s.state = MC_IDLE;
  s.command = 0;
  s.sector = 0;
  s.sector_msb = s.sector_lsb = 0;
  s.data_idx = 0;
  s.checksum = 0;
}

// The index runs freely and is reduced on use. 256 divides 2^32, so the ring order survives the
// counter wrapping.
void handoff(u8 kind, u8 value) {
  SioCardHandoffEntry &e = s_handoff[s_handoff_idx % kHandoffRing];
  e = SioCardHandoffEntry{kind,
                          value,
                          u16(interrupts_get_i_mask() & 0x7FF),
                          g_cpu_where.last_store_pc,
                          g_cpu_where.func_addr,
                          sio_bus_ctrl(),
                          sio_bus_stat(),
                          u32(live.state),
                          psx_get_cycle_count()};
  ++s_handoff_idx;
  ++s_handoff_total;
}

// Called for every byte, but does something only when no record is open, so the first byte fixes
// the opening function, slot and trace position.
void txn_open() {
  if (s_txn_open) return;
  std::memset(&s_txn_live, 0, sizeof s_txn_live);
  s_txn_live.seq = s_txn_seq;
  s_txn_live.trace_seq_open = s_txn_live.trace_seq_last = sio_bus_trace_seq();
  s_txn_live.func_open = g_cpu_where.func_addr;
  s_txn_live.slot = u8(sio_bus_selected_slot());
  s_txn_live.sector = -1;
  s_txn_open = 1;
}

// Does nothing without an open record, so the abort, reset and deselect paths can call it
// unconditionally.
void txn_close(u8 result, s32 final_state) {
  if (!s_txn_open) return;
  s_txn_live.final_state = u8(final_state);
  s_txn_live.result = result;
  s_txn_live.func_close = g_cpu_where.func_addr;
  if (!s_txn_ring) s_txn_ring = static_cast<SioCardTxn *>(std::calloc(kTxnRing, sizeof(SioCardTxn)));
  if (s_txn_ring) s_txn_ring[s_txn_idx % kTxnRing] = s_txn_live;
  ++s_txn_idx;
  ++s_txn_seq;
  s_txn_open = 0;
  // Matches a read dropped by deselection after three bytes: 0x81, 0x52 and one more. This starts
  // the hand-off log, and nothing here switches it off again.
  if (result == 6 && s_txn_live.byte_count == 3 && s_txn_live.written[0] == 0x81 && s_txn_live.written[1] == 0x52) {
    s_handoff_armed = 1;
    handoff(1, 0x52);
  }
}

// Must run after live.state has moved on. Bytes past 256 are counted but not stored; a full read
// takes 140 bytes (10 + 128 + 2) and a full write 138.
void txn_note_byte(u8 written, u8 reply, bool acked_selection) {
  SioCardTxn &t = s_txn_live;
  if (t.byte_count < 256) {
    t.written[t.byte_count] = written;
    t.replies[t.byte_count] = reply;
  }
  ++t.byte_count;
  t.trace_seq_last = sio_bus_trace_seq();
  if (t.command == 0 && live.command != 0) t.command = live.command;
  // In a read or write, states 6 and 13 are the first ones reached with both address bytes in.
  if (live.state >= 6) t.sector = s16(live.sector);
  if (acked_selection) ++t.acked_selections;
}

// XOR of the two address bytes and the 128 data bytes. Sector 0x0123 filled with 0xFF gives 0x01 ^
// 0x23 = 0x22, since an even number of equal bytes cancels out.
u8 sector_checksum() {
  u8 x = live.sector_msb ^ live.sector_lsb;
  for (u8 b : live.data) x ^= b;
  return x;
}

}  // namespace

extern "C" {

void mc_init_slots(void) {
  for (McSlotSnap &s : mc_slots) {
    std::memset(&s, 0, sizeof s);
    // FLAG starts as 0x08 and stays so until a write sequence reaches its status byte, which sets
    // it to 0.
    s.flag = 0x08;
  }
  std::memset(&live, 0, sizeof live);
  live.flag = 0x08;
  mc_slot = 0;
  s_txn_open = 0;
}

int mc_current_state(void) { return live.state; }
int mc_current_slot(void) { return mc_slot; }
int mc_record_state(int slot) { return slot == 0 || slot == 1 ? mc_slots[slot].state : 0; }
u32 mc_buffer_index(void) { return u32(live.data_idx); }

// Overwrites live without saving it, so an open transaction has to be parked first.
void mc_load_slot(int slot) {
  if (slot != 0 && slot != 1) return;
  live = mc_slots[slot];
  mc_slot = slot;
}

// The copy comes before the idle mark, so the record keeps the state to resume from. The log
// record stays open across the parking.
void mc_park(void) {
  mc_slots[mc_slot] = live;
  live.state = MC_IDLE;
}

void mc_abort_loaded(u16 ctrl) {
  ++s_abort_count;
  // The state is captured for the counters and the log before it is cleared below.
  s_abort_state = u32(live.state);
  s_abort_ctrl = ctrl;
  txn_close(2, live.state);
  live.state = MC_IDLE;
}

void mc_orphan(void) {
  txn_close(4, live.state);
  live.state = MC_IDLE;
}

void mc_deselect(int card_owned) {
  if (card_owned) {
    txn_close(6, live.state);
    // Saves FLAG to the slot record before the clearing. Without this, the next mc_load_slot would
    // bring back the old value.
    mc_slots[mc_slot].flag = live.flag;
  }
  clear_transaction(live);
  clear_transaction(mc_slots[0]);
  clear_transaction(mc_slots[1]);
}

void mc_port_reset(u16 ctrl) {
  txn_close(3, live.state);
  // Only a reset that interrupts a transaction counts as an abort; parked transactions are dropped
  // too, without being counted.
  if (live.state != MC_IDLE) {
    ++s_abort_count;
    s_abort_state = u32(live.state);
    s_abort_ctrl = ctrl;
  }
  live.state = MC_IDLE;
  mc_slots[0].state = mc_slots[1].state = MC_IDLE;
}

void mc_note_selection(void) {
  ++s_probe_count;
  s_last_caller = g_cpu_where.func_addr;
}

void mc_note_data_write(u8 byte, u16 ctrl) {
  if (byte == 0x81 && (ctrl & 2)) s_handoff_armed = 1;
  if (s_handoff_armed && (byte == 0x81 || byte == 0x52 || byte == 0x53 || byte == 0x57)) handoff(4, byte);
}

void mc_note_data_read(u8 byte) {
  // mc_process_byte moves the state on before it replies. Read before the next exchange, the last
  // data byte is seen in state 11 and the checksum in state 12, hence the range.
  if (live.state >= 10 && live.state <= 12)
    psx_overlay_card_data_writes_arm(byte, u32(live.state), live.data_idx & 0xFF, u32(mc_slot));
}

void mc_note_ack_irq(void) {
  if (s_handoff_armed) handoff(5, 0);
}

// One call per byte: b is what the host sent, reply what the card shifts back. States 0-3 are
// shared, 4-5 take the address, 6-12 read, 13-18 write and 19-22 answer the ID command. next
// starts as idle, so a case that doesn't set it ends the transaction.
void mc_process_byte(u8 b) {
  if (u32(live.state) > s_max_state) s_max_state = u32(live.state);
  txn_open();
  const s32 prev = live.state;
  const bool is_read = live.command == 0x52;
  u8 reply = 0xFF;
  bool ack = true, acked_selection = false;
  s32 next = MC_IDLE;
  switch (live.state) {
    case 0:
      mc_slot = sio_bus_selected_slot();
      // Without a card the reply stays 0xFF with no ACK, and the state remains idle.
      ack = memcard_is_present(mc_slot);
      if (ack) {
        ++s_ack_count;
        acked_selection = true;
        next = 1;
      }
      break;
    case 1:
      live.command = b;
      ++s_cmd_count;
      if (b == 0x52 || b == 0x57 || b == 0x53) {
        if (b == 0x52) ++s_read_count;
        reply = live.flag;
        next = 2;
      } else {
        ack = false;
      }
      break;
    case 2: reply = 0x5A; next = 3; break;
    case 3: reply = 0x5D; next = live.command == 0x53 ? 19 : 4; break;
    case 4:
      reply = 0x00;
      live.sector_msb = b;
      next = 5;
      break;
    case 5:
      // A write echoes each address byte one exchange late: the high byte here, the low byte in
      // state 13. A read gets zeros now and the address in states 8 and 9.
      reply = is_read ? 0x00 : live.sector_msb;
      live.sector_lsb = b;
      live.sector = u16(live.sector_msb << 8 | b);
      live.data_idx = 0;
      if (is_read) {
        // The range test comes first, so an address such as 0x0400 never reaches
        // memcard_read_sector. The transfer still runs to full length with 0xFF data, and state 12
        // reports the bad sector.
        if (live.sector >= kSectors || memcard_read_sector(mc_slot, live.sector, live.data) != 0)
          std::memset(live.data, 0xFF, sizeof live.data);
        live.checksum = sector_checksum();
        next = 6;
      } else {
        next = 13;
      }
      break;
    case 6: reply = 0x5C; next = 7; break;
    case 7: reply = 0x5D; next = 8; break;
    case 8: reply = live.sector_msb; next = 9; break;
    case 9:
      reply = live.sector_lsb;
      live.data_idx = 0;
      next = 10;
      break;
    case 10:
      reply = live.data[live.data_idx++];
      // Indexes 0-127 are sent here; the byte that brings the index to 128 moves on to the
      // checksum.
      next = live.data_idx >= 128 ? 11 : 10;
      break;
    case 11: reply = live.checksum; next = 12; break;
    case 12:
      reply = live.sector >= kSectors ? kStatusBadSector : kStatusGood;
      ack = false;
      ++s_read_done;
      psx_overlay_card_read_summary(u32(mc_slot), live.command, live.sector, live.checksum, live.data_idx & 0xFF,
                                    live.data);
      break;
    case 13:
      reply = live.sector_lsb;
      // The first data byte arrives while the low address byte is still being echoed, so state 14
      // takes only the remaining 127.
      live.data[live.data_idx++] = b;
      next = 14;
      break;
    case 14:
      reply = 0x00;
      live.data[live.data_idx++] = b;
      next = live.data_idx >= 128 ? 15 : 14;
      break;
    case 15: {
      reply = 0x00;
      // b is the host's checksum. The sector is stored only if address and checksum both pass, and
      // a bad address outranks a bad checksum. live.checksum then carries the verdict to state 18.
      const bool good = b == sector_checksum();
      if (live.sector >= kSectors) {
        live.checksum = kStatusBadSector;
      } else if (good) {
        memcard_write_sector(mc_slot, live.sector, live.data);
        memcard_flush(mc_slot);
        live.checksum = kStatusGood;
      } else {
        live.checksum = kStatusBadChecksum;
      }
      next = 16;
      break;
    }
    case 16: reply = 0x5C; next = 17; break;
    case 17: reply = 0x5D; next = 18; break;
    case 18:
      reply = live.checksum;
      ack = false;
      live.flag = 0x00;
      break;
    // States 19-22 send 04 00 00 80: 0x0400 sectors, matching kSectors, of 0x0080 bytes each.
    case 19: reply = 0x04; next = 20; break;
    case 20: reply = 0x00; next = 21; break;
    case 21: reply = 0x00; next = 22; break;
    case 22: reply = 0x80; ack = false; break;
    default: ack = false; break;
  }
  // Stored before the reply and the log entry, because txn_note_byte reads the new state.
  live.state = next;
  sio_bus_reply(reply, ack);
  txn_note_byte(b, reply, acked_selection);
  if (next == MC_IDLE && prev != MC_IDLE)
    txn_close(prev == 12 || prev == 18 || prev == 22 ? 1 : prev == 1 ? 5 : 6, prev);
}

u32 sio_get_mc_probe_count(void) { return s_probe_count; }
u32 sio_get_mc_ack_count(void) { return s_ack_count; }
u32 sio_get_mc_cmd_count(void) { return s_cmd_count; }
u32 sio_get_mc_read_count(void) { return s_read_count; }
u32 sio_get_mc_read_done(void) { return s_read_done; }
u32 sio_get_mc_last_caller(void) { return s_last_caller; }
u32 sio_get_mc_abort_count(void) { return s_abort_count; }
u32 sio_get_mc_abort_state(void) { return s_abort_state; }
u32 sio_get_mc_abort_ctrl(void) { return s_abort_ctrl; }
u32 sio_get_mc_max_state(void) { return s_max_state; }

// Returns the number of records closed so far. The write index names the slot to be overwritten
// next, and the ring pointer is null before the first close.
u32 sio_get_card_txns(const SioCardTxn **ring, u32 *write_index, int *open) {
  if (ring) *ring = s_txn_ring;
  if (write_index) *write_index = s_txn_idx % kTxnRing;
  if (open) *open = s_txn_open;
  return s_txn_seq;
}

const SioCardTxn *sio_get_card_txn_live(void) { return s_txn_open ? &s_txn_live : nullptr; }

const SioCardHandoffEntry *sio_get_card_handoff(u32 *write_index, u32 *total) {
  if (write_index) *write_index = s_handoff_idx % kHandoffRing;
  if (total) *total = s_handoff_total;
  return s_handoff;
}

u32 sio_card_handoff_cap(void) { return kHandoffRing; }
int sio_card_handoff_armed(void) { return s_handoff_armed; }

void sio_card_handoff_on_imask(u32 old_mask, u32 new_mask) {
  if (!s_handoff_armed) return;
  // Bit 7 is the controller and card interrupt. Only a change of that bit is logged, as kind 2
  // when enabled and 3 when disabled.
  const bool was = old_mask & 0x80, now = new_mask & 0x80;
  if (!was && now) handoff(2, 0);
  else if (was && !now) handoff(3, 0);
}

void mc_snapshot_save(SioCardSnap *o) {
  o->live = live;
  o->slot = mc_slot;
  o->records[0] = mc_slots[0];
  o->records[1] = mc_slots[1];
}

// Restores protocol state only; the counters, the logs and any open log record carry on as they
// were.
void mc_snapshot_load(const SioCardSnap *in) {
  live = in->live;
  mc_slot = in->slot;
  mc_slots[0] = in->records[0];
  mc_slots[1] = in->records[1];
}

}  // extern "C"
