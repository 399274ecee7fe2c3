// SIO0 port: registers, timed byte exchange with ACK and interrupt 7, byte
// routing to the pads and the card, present hold, trace rings.
#include "devices/sio.h"

#include <cstdlib>
#include <cstring>

#include "core/device_services.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"
#include "core/run_options.h"
#include "devices/sio_bus.h"
#include "devices/sio_diag.h"

namespace {

constexpr s32 kByteCycles = 1088;
constexpr s32 kAckCycles = 170;
// An exchange done at once inside the write still delays its ACK by the byte time plus the ACK
// time, 1088 + 170 = 1258 cycles.
constexpr s32 kSyncAckCycles = kByteCycles + kAckCycles;
constexpr u64 kPresentHoldCycles = 5644800; /* ten NTSC frames */
constexpr u32 kRing = SIO_TRACE_RING;
constexpr u16 STAT_TX_READY = 1, STAT_RX_READY = 2, STAT_TX_IDLE = 4, STAT_ACK = 0x80, STAT_IRQ = 0x200;
constexpr u16 CTRL_TXEN = 1, CTRL_SELECT = 2, CTRL_ACK = 0x10, CTRL_RESET = 0x40, CTRL_ACK_IRQ = 0x1000;

// The transmitter holds at most two bytes: one being shifted and one buffered behind it. Each
// carries its own copy of the ACK interrupt enable, taken when it was written.
struct Port {
  u8 tx_data, rx_data;
  u16 stat, mode, ctrl, baud;
  // The two owner fields number devices differently. active_device is 0 for none, 1 for the pad
  // and 2 for the card; bus_owner is 1 when the first byte was 0x81, 2 when it was 0x01 and 3 for
  // another value.
  s32 active_device, selected_slot, bus_owner, bus_byte_index;
  // timing_active must be set while a shift or an ACK is outstanding, because sio_advance does
  // nothing without it.
  s32 timing_active, shift_active;
  u8 shift_byte;
  s32 shift_remaining, shift_ack_irq_en;
  s32 tx_buffered;
  u8 tx_buffer;
  s32 tx_buffer_ack_irq_en;
  // ack_visible_reads is the number of STAT reads that will still see the ACK bit.
  s32 pending_ack, ack_remaining, pending_ack_irq_en, ack_visible_reads;
  u8 irq_source, irq_slot, irq_delay, irq_mc_state;
  u32 irq_byte_seq;
  // This countdown moves one step per register access or tick, not per cycle.
  s32 irq_pending, irq_countdown;
};

Port port;

/* Diagnostics: never reset by sio_init. */
u32 sio_trace_seq, sio_trace_idx, sio_irq_idx, sio_irq_seq;
SioTraceEntry *s_trace_ring;
SioIrqEntry *s_irq_ring;
u32 s_access_count, s_tx_writes, s_tx_gated;
u16 s_last_ctrl_on_tx;
u64 s_advance_called, s_advance_with_work;
u64 s_writes_queued, s_dropped_busy, s_promotions, s_promotions_in_card, s_pad_bytes_during_card;
SioSyncAudit s_sync_audit[3]; /* card, pad, none */
// Negative until the option has been read; sync_mode then keeps the answer until sio_init.
int s_sync_mode = -1;
// The byte count and the cycle at which sio_hold_present_for_card last saw progress.
int s_hold_armed;
u32 s_hold_seq;
u64 s_hold_cycle;

/* Fixed rings, allocated once and never freed; pages are touched only as they fill. */
void ensure_rings() {
  if (!s_trace_ring) s_trace_ring = static_cast<SioTraceEntry *>(std::calloc(kRing, sizeof(SioTraceEntry)));
  if (!s_irq_ring) s_irq_ring = static_cast<SioIrqEntry *>(std::calloc(kRing, sizeof(SioIrqEntry)));
}

u8 guest_trace_byte() {
  const u8 *ram = memory_get_ram_ptr();
  return ram ? ram[0x7514] : 0;
}

// Runs the debug poll on every 1024th register access, so a guest loop that does nothing but read
// STAT still reaches it.
void access_poll() {
  if (++s_access_count % 1024 == 0) psx_debug_poll();
}

// Forgets the byte being shifted, the buffered one and a pending ACK. STAT is left alone, so
// callers set its transmitter bits themselves.
void clear_timing() {
  port.timing_active = port.shift_active = 0;
  port.shift_byte = 0;
  port.shift_remaining = port.shift_ack_irq_en = 0;
  port.tx_buffered = 0;
  port.tx_buffer = 0;
  port.tx_buffer_ack_irq_en = 0;
  port.pending_ack = port.ack_remaining = port.pending_ack_irq_en = 0;
}

void record_irq(u32 i_stat_before) {
  ensure_rings();
  SioIrqEntry &e = s_irq_ring[sio_irq_idx % kRing];
  e = SioIrqEntry{sio_irq_seq,
                  port.irq_byte_seq,
                  i_stat_before,
                  interrupts_get_i_stat(),
                  u32(mc_current_state()),
                  u32(port.active_device),
                  port.ctrl,
                  g_cpu_where.func_addr,
                  guest_trace_byte(),
                  port.irq_source,
                  port.irq_slot,
                  port.irq_delay};
  ++sio_irq_idx;
  ++sio_irq_seq;
}

// I_STAT is sampled before the raise so that the ring entry shows whether the interrupt was
// already pending.
void raise_irq7(u32 detail) {
  const u32 before = interrupts_get_i_stat();
  psx_irq_raise(PSX_IRQ_SIO0, detail);
  psx_debug_event_aux(10, 28, detail);
  record_irq(before);
}

// Moves the access-driven countdown by one. On reaching zero it sets the STAT bits and raises the
// interrupt itself, without passing through ack_fire.
void legacy_step() {
  if (!port.irq_pending || port.irq_countdown <= 0) return;
  if (--port.irq_countdown != 0) return;
  port.stat |= STAT_TX_READY | STAT_TX_IDLE | STAT_ACK | STAT_IRQ;
  port.irq_pending = 0;
  port.ack_visible_reads = 2;
  raise_irq7(1);
}

// Must follow process_byte, which may change the active device and advances sio_trace_seq through
// trace_byte.
void note_byte_for_irq() {
  port.irq_source = port.active_device == 2 ? 1 : 2;
  port.irq_slot = u8(port.selected_slot);
  port.irq_mc_state = u8(mc_current_state());
  port.irq_byte_seq = sio_trace_seq; /* bytes processed so far, this one included */
  port.irq_delay = kAckCycles;
}

// Runs after the device has handled the byte, so the earlier card state and owner have to be
// passed in.
void trace_byte(u8 tx, u8 mc_before, u8 active_before, int aborted) {
  ensure_rings();
  SioTraceEntry &e = s_trace_ring[sio_trace_idx % kRing];
  const s32 owner = port.active_device;
  e = SioTraceEntry{sio_trace_seq,
                    tx,
                    port.rx_data,
                    mc_before,
                    u8(mc_current_state()),
                    active_before,
                    u8(owner == 1 || owner == 2 ? owner : 0),
                    port.ctrl,
                    g_cpu_where.func_addr,
                    u8(aborted),
                    u8(port.irq_countdown < 0     ? 0
                       : port.irq_countdown > 255 ? 255
                                                  : port.irq_countdown),
                    u8(psx_get_in_exception()),
                    guest_trace_byte(),
                    memory_get_sr(),
                    u8(mc_record_state(0)),
                    u8(mc_record_state(1))};
  ++sio_trace_idx;
  // This count is also the measure of progress for sio_hold_present_for_card, not just a label in
  // the ring.
  ++sio_trace_seq;
}

void reply_nobody() { sio_bus_reply(0xFF, 0); }

/* A completed byte goes to the device owning the transaction, or chooses one. */
void process_byte(u8 b) {
  const u8 mc_before = u8(mc_current_state());
  const u8 active_before = u8(port.active_device);
  int aborted = 0;
  switch (port.active_device) {
    case 1:
      // Counts pad address bytes that arrive while the card state is not idle.
      if (b == 0x01 && mc_current_state() != MC_IDLE) ++s_pad_bytes_during_card;
      pad_process_byte(b);
      break;
    case 2:
      // A card that owns the bus keeps it while its protocol runs, or when a new 0x81 arrives.
      // Once it is idle, another byte releases the bus: 0x01 passes it to the pad, and the rest
      // get 0xFF without an ACK.
      if (mc_current_state() != MC_IDLE || b == 0x81) {
        mc_process_byte(b);
        break;
      }
      port.active_device = 0;
      port.selected_slot = (port.ctrl >> 13) & 1;
      if (b == 0x01) {
        port.active_device = 1;
        pad_process_byte(b);
      } else {
        reply_nobody();
      }
      break;
    case 0:
      // Bit 13 of CTRL chooses the slot. It is sampled here, when a device is being chosen, and
      // not for each later byte of the transaction.
      port.selected_slot = (port.ctrl >> 13) & 1;
      if (b == 0x01) {
        if (mc_current_state() != MC_IDLE) mc_park();
        port.active_device = 1;
        pad_process_byte(b);
        break;
      }
      // The slot is loaded first because the state tests below must speak of the slot now
      // selected.
      mc_load_slot(port.selected_slot);
      if (b == 0x81) {
        // An address byte in the middle of a card transfer aborts that transfer and starts a new
        // one; the trace entry records it through aborted.
        if (mc_current_state() != MC_IDLE) {
          aborted = 1;
          mc_abort_loaded(port.ctrl);
        }
        port.active_device = 2;
        mc_note_selection();
        mc_process_byte(b);
      } else if (mc_current_state() != MC_IDLE && mc_current_slot() == port.selected_slot) {
        port.active_device = 2;
        mc_process_byte(b);
      } else {
        mc_orphan();
        reply_nobody();
      }
      break;
    default: break;
  }
  trace_byte(b, mc_before, active_before, aborted);
}

// The device sees the byte only now, when its shift time has passed. A byte cancelled before this
// point never reaches it.
void shift_end() {
  const u8 b = port.shift_byte;
  port.shift_active = 0;
  process_byte(b);
  note_byte_for_irq();
  // sio_bus_reply sets the ACK bit at once. It is taken back here and becomes a countdown of 170
  // cycles, so the guest sees the ACK after the byte and not together with it.
  const bool acked = port.stat & STAT_ACK;
  port.stat &= u16(~STAT_ACK);
  if (acked) {
    port.pending_ack = 1;
    port.ack_remaining = kAckCycles;
    // The enable used is the one latched when this byte was written, which a later CTRL write may
    // have changed.
    port.pending_ack_irq_en = port.shift_ack_irq_en;
  }
  // The buffered byte starts at the moment the previous one ends, with a full byte time of its
  // own. pace_walk then spends the remaining cycles on it.
  if (port.tx_buffered) {
    port.shift_byte = port.tx_buffer;
    port.shift_remaining = kByteCycles;
    port.shift_ack_irq_en = port.tx_buffer_ack_irq_en;
    port.shift_active = 1;
    port.tx_buffered = 0;
    ++port.bus_byte_index;
    port.stat |= STAT_RX_READY | STAT_TX_IDLE;
    ++s_promotions;
    if (sio_card_protocol_active()) ++s_promotions_in_card;
  } else {
    port.stat |= STAT_TX_READY | STAT_RX_READY | STAT_TX_IDLE;
    // A pending ACK still needs the clock, so timing stays active until ack_fire has run.
    if (!port.pending_ack) port.timing_active = 0;
  }
}

void ack_fire() {
  port.pending_ack = 0;
  port.stat |= STAT_ACK;
  // Two STAT reads return the ACK bit; sio_read clears it after the second, so a third finds it
  // gone.
  port.ack_visible_reads = 2;
  // Either the enable latched with the byte or the present CTRL bit is enough to raise the
  // interrupt.
  if (port.pending_ack_irq_en || (port.ctrl & CTRL_ACK_IRQ)) {
    port.stat |= STAT_IRQ;
    port.pending_ack_irq_en = 0;
    raise_irq7(0);
    if (port.active_device == 2) mc_note_ack_irq();
  }
  // A byte may already be shifting behind this ACK, in which case the clock must keep running.
  if (!port.shift_active && !port.tx_buffered && !port.pending_ack) port.timing_active = 0;
}

// Spends n cycles event by event, in time order, since one event can start another. With 1088 left
// on a shift and n = 1300, shift_end runs after 1088 and, if the device acknowledged, arms 170
// more; ack_fire follows with 42 cycles left over.
void pace_walk(s64 n) {
  for (;;) {
    const bool shift_due = port.shift_active && port.shift_remaining <= n;
    const bool ack_due = port.pending_ack && port.ack_remaining <= n;
    if (!shift_due && !ack_due) {
      // Nothing falls due within n here, so both counters stay above zero.
      if (port.shift_active) port.shift_remaining -= s32(n);
      if (port.pending_ack) port.ack_remaining -= s32(n);
      return;
    }
    // When both fall due on the same cycle the shift is handled first.
    const bool take_shift = shift_due && (!ack_due || port.shift_remaining <= port.ack_remaining);
    s64 elapsed = take_shift ? port.shift_remaining : port.ack_remaining;
    // A counter already below zero is due now; without the clamp it would add cycles to n.
    if (elapsed < 0) elapsed = 0;
    if (port.shift_active) port.shift_remaining -= s32(elapsed);
    if (port.pending_ack) port.ack_remaining -= s32(elapsed);
    n -= elapsed;
    if (take_shift) shift_end();
    else ack_fire();
  }
}

bool sync_mode() {
  if (s_sync_mode < 0) s_sync_mode = psx_run_options()->sio_pad_sync_rx ? 1 : 0;
  return s_sync_mode;
}

// Completes a pad exchange inside the register write. The device answers immediately, and only the
// ACK with its interrupt is left to the clock.
void sync_exchange(u8 b) {
  const u16 ctrl_before = port.ctrl, stat_before = port.stat;
  ++port.bus_byte_index;
  // Drops whatever was still in flight, so that an older shift or ACK cannot fire in the middle of
  // this exchange.
  clear_timing();
  port.bus_owner = 2;
  process_byte(b);
  const bool acked = port.stat & STAT_ACK;
  // Without the interrupt enable no countdown is started, and an ACK given by the device stays in
  // STAT straight away.
  const bool armed = acked && (port.ctrl & CTRL_ACK_IRQ);
  if (armed) {
    port.stat &= u16(~(STAT_TX_READY | STAT_TX_IDLE | STAT_ACK));
    port.pending_ack = 1;
    port.ack_remaining = kSyncAckCycles;
    port.pending_ack_irq_en = 1;
    port.timing_active = 1;
    note_byte_for_irq();
    port.irq_source = 2;
    psx_debug_event_aux(9, 28, kSyncAckCycles);
  } else {
    port.stat |= STAT_TX_READY | STAT_TX_IDLE;
  }
  // Filed under the device that owns the bus after the byte, in the order card, pad, none.
  SioSyncAudit &a = s_sync_audit[port.active_device == 2 ? 0 : port.active_device == 1 ? 1 : 2];
  ++a.exchanges;
  if (armed) ++a.acks_armed;
  if (!acked) ++a.not_acknowledged;
  if (acked && !(port.ctrl & CTRL_ACK_IRQ)) ++a.acks_without_irq_enable;
  a.ctrl_stat_before = ctrl_before | u32(stat_before) << 16;
  a.stat_after = port.stat;
  a.legacy_countdown = u32(port.irq_countdown);
}

// A byte takes one of four ways: discarded, exchanged at once, shifted or buffered. Three quick
// writes on the timed way show the limit: the first shifts, the second waits and the third is
// dropped.
void data_write(u8 b) {
  ++s_tx_writes;
  s_last_ctrl_on_tx = port.ctrl;
  port.tx_data = b;
  mc_note_data_write(b, port.ctrl);
  // With the transmitter disabled the byte goes no further, although it has been counted, stored
  // in tx_data and reported to the card code.
  if (!(port.ctrl & CTRL_TXEN)) {
    ++s_tx_gated;
    return;
  }
  // Immediate exchange is for the pad alone: 0x01 enters it and bus_owner 2 keeps later bytes in
  // it, even when active_device has gone back to 0. A transaction that opens with 0x81 stays on
  // the timed way.
  if (sync_mode() && port.active_device != 2 && (port.active_device == 1 || port.bus_owner == 2 || b == 0x01)) {
    sync_exchange(b);
    return;
  }
  // Decided by the first byte after the index was reset and kept for the rest of the transaction.
  if (port.bus_byte_index == 0) port.bus_owner = b == 0x81 ? 1 : b == 0x01 ? 2 : 3;
  ++port.bus_byte_index;
  if (!port.shift_active) {
    port.stat &= u16(~(STAT_TX_READY | STAT_TX_IDLE));
    port.shift_byte = b;
    port.shift_remaining = kByteCycles;
    // Latched now, so the guest may change CTRL before the byte has ended.
    port.shift_ack_irq_en = (port.ctrl & CTRL_ACK_IRQ) != 0;
    port.shift_active = 1;
    port.timing_active = 1;
  } else if (!port.tx_buffered) {
    port.stat &= u16(~STAT_TX_IDLE);
    port.tx_buffered = 1;
    port.tx_buffer = b;
    port.tx_buffer_ack_irq_en = (port.ctrl & CTRL_ACK_IRQ) != 0;
    ++s_writes_queued;
  } else {
    ++s_dropped_busy;
  }
}

void port_reset() {
  // Called first because it is given CTRL, which is cleared two lines below.
  mc_port_reset(port.ctrl);
  port.stat = STAT_TX_READY | STAT_TX_IDLE;
  port.mode = port.ctrl = port.baud = 0;
  pad_protocol_reset();
  port.active_device = 0;
  port.irq_pending = port.irq_countdown = 0;
  port.ack_visible_reads = 0;
  clear_timing();
  port.bus_owner = port.bus_byte_index = 0;
}

// Stops the transfer but, while the port stays selected, keeps the bus owner and byte index, so
// the next byte still belongs to the same transaction.
void cancel_exchange(bool select_now) {
  clear_timing();
  port.stat |= STAT_TX_READY | STAT_TX_IDLE;
  if (!select_now) port.bus_owner = port.bus_byte_index = 0;
}

// The order matters: acknowledge first, then reset, which ends the write, then the edges of TXEN
// and SELECT found by comparing with the old value.
void ctrl_write(u16 v) {
  const u16 old = port.ctrl;
  port.ctrl = v;
  if (v & CTRL_ACK) {
    port.stat &= u16(~(STAT_ACK | STAT_IRQ));
    port.ack_visible_reads = 0;
  }
  if (v & CTRL_RESET) {
    port_reset();
    return;
  }
  const bool in_flight = port.shift_active || port.tx_buffered || port.pending_ack;
  // Clearing TXEN matters only while a byte or an ACK is outstanding; on an idle port it cancels
  // nothing.
  const bool txen_drop = (old & CTRL_TXEN) && !(v & CTRL_TXEN) && in_flight;
  const bool select_now = v & CTRL_SELECT;
  // The port was not selected before, so setting SELECT now opens a new transaction and the next
  // byte decides its owner again.
  if (!(old & CTRL_SELECT)) {
    if (select_now) port.bus_owner = port.bus_byte_index = 0;
    if (txen_drop) cancel_exchange(select_now);
    return;
  }
  if (txen_drop) cancel_exchange(select_now);
  if (select_now) return;
  // Deselect: the transaction ends for every device on the bus.
  mc_deselect(port.active_device == 2);
  port.stat |= STAT_TX_READY | STAT_TX_IDLE;
  pad_protocol_reset();
  // Cleared only after mc_deselect has been told whether the card owned the bus.
  port.active_device = 0;
  clear_timing();
  port.bus_owner = port.bus_byte_index = 0;
}

}  // namespace

extern "C" {

// Takes the answer to the byte being processed. The ACK set here is provisional: shift_end, or
// sync_exchange with the interrupt enabled, takes it back and delivers it later.
void sio_bus_reply(u8 value, int ack) {
  port.rx_data = value;
  port.stat |= STAT_TX_READY | STAT_RX_READY | STAT_TX_IDLE;
  if (ack) port.stat |= STAT_ACK;
}
int sio_bus_selected_slot(void) { return port.selected_slot; }
u16 sio_bus_ctrl(void) { return port.ctrl; }
u16 sio_bus_stat(void) { return port.stat; }
u32 sio_bus_trace_seq(void) { return sio_trace_seq; }
int sio_bus_card_owns(void) { return port.active_device == 2; }

// Frees the bus only if the pad holds it, so a card transaction keeps its owner. bus_owner is not
// touched.
void sio_bus_release_pad_transaction(void) {
  pad_protocol_reset();
  port.selected_slot = 0;
  if (port.active_device == 1) port.active_device = 0;
}

// Leaves the port idle with 0xFF in the data register, the same value a read finds when no device
// answers.
void sio_init(void) {
  std::memset(&port, 0, sizeof port);
  port.stat = STAT_TX_READY | STAT_TX_IDLE;
  port.rx_data = 0xFF;
  pad_init_slots();
  mc_init_slots();
  s_hold_armed = 0;
  // Makes the next data write with the transmitter enabled read the run option again.
  s_sync_mode = -1;
  sio_state_register();
}

u32 sio_read(u32 address) {
  access_poll();
  // Stepped before the register is read, so a STAT read can already show the bits this step has
  // set. sio_write steps after its write instead.
  legacy_step();
  switch (address) {
    case 0x1F801040:
      // There is no receive queue: a second read returns the same byte until another reply
      // replaces it.
      port.stat &= u16(~STAT_RX_READY);
      if (port.active_device == 2) mc_note_data_read(port.rx_data);
      return port.rx_data;
    case 0x1F801044: {
      // Copied before the count is lowered, so the read that uses up the ACK still reports it.
      const u16 s = port.stat;
      if (port.ack_visible_reads > 0 && --port.ack_visible_reads == 0) port.stat &= u16(~STAT_ACK);
      return s;
    }
    case 0x1F801048: return port.mode;
    case 0x1F80104A: return port.ctrl;
    case 0x1F80104E: return port.baud;
    default: return 0;
  }
}

void sio_write(u32 address, u32 value) {
  access_poll();
  psx_debug_log_sio_write(address, value, 4);
  switch (address) {
    case 0x1F801040: data_write(u8(value)); break;
    case 0x1F801048: port.mode = u16(value); break;
    case 0x1F80104A: ctrl_write(u16(value)); break;
    case 0x1F80104E: port.baud = u16(value); break;
    default: break;
  }
  legacy_step();
}

// Moves the shift and ACK clock alone. sio_tick and sio_tick_quantum also step the access-driven
// countdown.
void sio_advance(u32 cycles) {
  if (cycles == 0) return;
  ++s_advance_called;
  if (!port.timing_active) return;
  ++s_advance_with_work;
  pace_walk(cycles);
}

void sio_tick(u32 cycles) {
  if (s32(cycles) > 0) pace_walk(cycles);
  legacy_step();
}

void sio_tick_quantum(void) {
  pace_walk(64);
  legacy_step();
}

// Gives the nearest event rather than a certain interrupt: with 500 left on a shift and 120 on an
// ACK the answer is 120. 0xFFFFFFFF means nothing is due or that bit 7, the SIO0 interrupt, is not
// in the mask.
u32 sio_cycles_to_irq(u32 irq_mask) {
  if (!(irq_mask & 0x80)) return 0xFFFFFFFFu;
  u32 best = 0xFFFFFFFFu;
  auto consider = [&](s32 v) {
    if (v > 0 && u32(v) < best) best = u32(v);
  };
  if (port.irq_pending) consider(port.irq_countdown);
  if (port.timing_active) {
    if (port.pending_ack) consider(port.ack_remaining);
    // The end of a byte raises no interrupt itself but can arm the ACK that does, so it must not
    // be overrun.
    if (port.shift_active) consider(port.shift_remaining);
  }
  return best;
}

// While this holds, each register read brings the interrupt nearer, so the number of reads matters
// and not just the time.
int sio_irq_counts_reads(void) {
  return port.irq_pending && port.irq_countdown > 0;
}

// True when neither the access countdown nor the ACK read count would be moved by reading STAT.
int sio_stat_read_changes_nothing(void) {
  return !sio_irq_counts_reads() && port.ack_visible_reads == 0;
}

// Asks both slot records as well as the current state, so a transfer left unfinished on the other
// slot counts too.
int sio_card_protocol_active(void) {
  return mc_current_state() != MC_IDLE || mc_record_state(0) != MC_IDLE || mc_record_state(1) != MC_IDLE;
}

// Asks for the hold while a card transfer makes progress, but not forever when it stalls. If the
// last byte was seen at cycle 1,000,000, the answer stays 1 through cycle 6,644,799 and is 0 from
// the next one until another byte arrives.
int sio_hold_present_for_card(void) {
  if (!sio_card_protocol_active()) {
    s_hold_armed = 0;
    return 0;
  }
  const u64 now = psx_get_cycle_count();
  // Any byte processed since, for the pad as well as the card, changes the count and starts the
  // period again.
  if (s_hold_armed && s_hold_seq == sio_trace_seq) return now - s_hold_cycle < kPresentHoldCycles;
  s_hold_armed = 1;
  s_hold_seq = sio_trace_seq;
  s_hold_cycle = now;
  return 1;
}

u32 sio_get_seq(void) { return sio_trace_seq; }
u16 sio_peek_stat(void) { return port.stat; }
u16 sio_peek_ctrl(void) { return port.ctrl; }
u8 sio_peek_rx_data(void) { return port.rx_data; }

u32 sio_get_trace(const SioTraceEntry **ring, u32 *write_index) {
  ensure_rings();
  if (ring) *ring = s_trace_ring;
  // The slot that will be written next. It comes from its own index because loading a snapshot
  // changes sio_trace_seq but not the position in the ring.
  if (write_index) *write_index = sio_trace_idx % kRing;
  return sio_trace_seq;
}

u32 sio_get_irq_ring(const SioIrqEntry **ring, u32 *write_index) {
  ensure_rings();
  if (ring) *ring = s_irq_ring;
  if (write_index) *write_index = sio_irq_idx % kRing;
  return sio_irq_seq;
}

void sio_get_freeze_diag(u32 *irq_pending, u32 *irq_countdown, u16 *stat, u16 *ctrl, u32 *card_active) {
  if (irq_pending) *irq_pending = u32(port.irq_pending);
  if (irq_countdown) *irq_countdown = u32(port.irq_countdown);
  if (stat) *stat = port.stat;
  if (ctrl) *ctrl = port.ctrl;
  if (card_active) *card_active = u32(sio_card_protocol_active());
}

void sio_get_burst_stats(SioBurstStats *out) {
  if (out) std::memset(out, 0, sizeof *out);
}

u32 sio_get_tx_writes(void) { return s_tx_writes; }
u32 sio_get_tx_gated(void) { return s_tx_gated; }
u16 sio_get_last_ctrl_on_tx(void) { return s_last_ctrl_on_tx; }
u64 sio_get_advance_called(void) { return s_advance_called; }
u64 sio_get_advance_with_work(void) { return s_advance_with_work; }

void sio_get_pace_state(SioPaceState *out) {
  if (!out) return;
  // Copied out by position, so the order of these sixteen values is what readers of the structure
  // depend on.
  const u64 v[16] = {1,
                     64,
                     u64(port.shift_active),
                     u64(s64(port.shift_remaining)),
                     u64(port.tx_buffered),
                     u64(port.pending_ack),
                     u64(s64(port.ack_remaining)),
                     u64(s64(port.bus_owner)),
                     u64(s64(port.bus_byte_index)),
                     s_writes_queued,
                     s_dropped_busy,
                     0,
                     s_promotions,
                     s_promotions_in_card,
                     s_pad_bytes_during_card,
                     0};
  std::memcpy(out->v, v, sizeof v);
}

void sio_get_card_arm_audit(SioCardArmAudit *out) {
  if (!out) return;
  out->card = s_sync_audit[0];
  out->pad = s_sync_audit[1];
  out->none = s_sync_audit[2];
}

u32 sio_get_card_arm_countdown_after(void) { return s_sync_audit[0].legacy_countdown; }

void sio_port_snapshot_save(SioPortSnap *o) {
  *o = SioPortSnap{port.tx_data,          port.rx_data,          port.stat,
                   port.mode,             port.ctrl,             port.baud,
                   port.selected_slot,    port.active_device,    port.timing_active,
                   port.shift_active,     port.shift_byte,       port.shift_remaining,
                   port.tx_buffered,      port.tx_buffer,        port.shift_ack_irq_en,
                   port.tx_buffer_ack_irq_en, port.pending_ack,  port.ack_remaining,
                   port.pending_ack_irq_en, port.bus_owner,      port.bus_byte_index,
                   port.irq_pending,      port.irq_countdown,    port.ack_visible_reads,
                   port.irq_source,       port.irq_slot,         port.irq_delay,
                   port.irq_mc_state,     port.irq_byte_seq};
}

// Restores the port alone: the trace rings, the statistics, the present hold and the cached option
// keep their present values.
void sio_port_snapshot_load(const SioPortSnap *s) {
  port.tx_data = s->tx_data;
  port.rx_data = s->rx_data;
  port.stat = s->stat;
  port.mode = s->mode;
  port.ctrl = s->ctrl;
  port.baud = s->baud;
  port.selected_slot = s->selected_slot;
  port.active_device = s->active_device;
  port.timing_active = s->timing_active;
  port.shift_active = s->shift_active;
  port.shift_byte = s->shift_byte;
  port.shift_remaining = s->shift_remaining;
  port.tx_buffered = s->tx_buffered;
  port.tx_buffer = s->tx_buffer;
  port.shift_ack_irq_en = s->shift_ack_irq_en;
  port.tx_buffer_ack_irq_en = s->tx_buffer_ack_irq_en;
  port.pending_ack = s->pending_ack;
  port.ack_remaining = s->ack_remaining;
  port.pending_ack_irq_en = s->pending_ack_irq_en;
  port.bus_owner = s->bus_owner;
  port.bus_byte_index = s->bus_byte_index;
  port.irq_pending = s->irq_pending;
  port.irq_countdown = s->irq_countdown;
  port.ack_visible_reads = s->ack_visible_reads;
  port.irq_source = s->irq_source;
  port.irq_slot = s->irq_slot;
  port.irq_delay = s->irq_delay;
  port.irq_mc_state = s->irq_mc_state;
  port.irq_byte_seq = s->irq_byte_seq;
  // Byte numbering resumes from the count at the last byte noted for an interrupt, which is the
  // count the snapshot carries.
  sio_trace_seq = s->irq_byte_seq;
}

}  // extern "C"
